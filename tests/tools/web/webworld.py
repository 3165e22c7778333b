"""A whole site for the browser test and the screenshots, in a temporary folder:
the service host with the logging engine stand-in, a PostgreSQL cluster of its
own holding the archive of the site's data files, sondel-web with one user, and
headless Chromium driven by Selenium. Nothing outside the folder is touched."""
import datetime
import glob
import json
import os
import pwd
import shutil
import signal
import socket
import subprocess
import tempfile
import time

USER, PASSWORD = "anna", "cold room 4"
ENGINE_CONFIG = """scan_seconds 5
history_days 2

receiver USB8-0417 1
tx 1 1101 red Cold room
tx 2 1102 blue Freezer A
tx 3 1103 th Office
tx 4 1104 red lowbattery Loading dock
tx 6 1106 pressure Compressor

receiver USB32-2290 2
tx 1 2201 th Lab bench
tx 2 2202 th Clean room
tx 3 2203 blue Freezer B
tx 5 2205 voltage Mains monitor
tx 7 2207 rtd Oven
tx 8 2208 red flaky Walk-in cooler
tx 12 2212 pressure Gas line
tx 20 2220 th Archive
"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for_port(port, proc, seconds=60):
    end = time.time() + seconds
    while time.time() < end:
        if proc.poll() is not None:
            return False
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1):
                return True
        except OSError:
            time.sleep(0.2)
    return False


def day_number_to_minute(t):
    """Day number (days since 1899-12-30, local) to "yyyy-mm-dd hh:mm"."""
    when = datetime.datetime(1899, 12, 30) + datetime.timedelta(days=t)
    return when.strftime("%Y-%m-%d %H:%M")


class World:
    def __init__(self, bin_dir, source_dir, keep=False):
        self.bin = bin_dir
        self.source = source_dir
        self.keep = keep
        self.root = tempfile.mkdtemp(prefix="sondel-web-")
        self.procs = {}
        self.pg_bin = None
        self.db = None
        self.driver = None
        self.env = dict(os.environ)
        self.env.update({
            "SONDEL_REGISTRY_DIR": self.path("registry"),
            "SONDEL_APP_DIR": self.path("app"),
            "HOME": self.path("home"),
            "XDG_CONFIG_HOME": self.path("home/.config"),
            "TMPDIR": self.path("tmp"),
            "QT_QPA_PLATFORM": "offscreen",
        })
        for d in ("registry", "app", "home/.config", "tmp", "data", "logs"):
            os.makedirs(self.path(d), exist_ok=True)

    def path(self, name):
        return os.path.join(self.root, name)

    def run(self, program, *args, stdin=None, check=True):
        p = subprocess.run([os.path.join(self.bin, program), *args], env=self.env, input=stdin,
                           capture_output=True, text=True, timeout=600)
        if check and p.returncode != 0:
            raise RuntimeError(f"{program} {' '.join(args)} failed ({p.returncode}): {p.stderr}")
        return p

    def settings(self, *pairs):
        for key, value in pairs:
            self.run("sondel-settings", "put", key, str(value))

    # --- the site -------------------------------------------------------
    def start_service(self):
        self.service_port = free_port()
        with open(self.path("sondelengine.conf"), "w") as f:
            f.write(ENGINE_CONFIG)
        self.settings(("SystemPort", self.service_port), ("ServiceIP", "127.0.0.1"),
                      ("DocsPath", self.path("data")), ("LogsPath", self.path("logs")), ("AlarmInterval", 0))
        self.run("sondel-settings", "set", "EngineConfig", self.path("sondelengine.conf"))
        self.run("sondel-regsvr", os.path.join(self.bin, "libSondelLoggerEngine.so"))
        with open(self.path("service.log"), "w") as log:
            self.procs["service"] = subprocess.Popen([os.path.join(self.bin, "sondeldatalog")], env=self.env,
                                                     stdout=log, stderr=subprocess.STDOUT)
        if not wait_for_port(self.service_port, self.procs["service"]):
            raise RuntimeError("the service host did not start: " + open(self.path("service.log")).read())

    def stop_service(self):
        p = self.procs.pop("service", None)
        if p and p.poll() is None:
            p.send_signal(signal.SIGTERM)
            try:
                p.wait(30)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()

    def data_files(self, receiver):
        return sorted(glob.glob(self.path(f"data/**/*_{receiver}.drc"), recursive=True))

    def sondelctl_raw(self, receiver):
        out = self.run("sondelctl", "--host", "127.0.0.1", "--port", str(self.service_port), "raw", receiver).stdout
        return [json.loads(line) for line in out.splitlines() if line.strip()]

    # --- the archive ----------------------------------------------------
    def _pg(self, program, *args):
        cmd = [os.path.join(self.pg_bin, program), *args]
        if os.geteuid() == 0:  # PostgreSQL refuses to run as root
            cmd = ["runuser", "-u", "nobody", "--", *cmd]
        return subprocess.run(cmd, capture_output=True, text=True, timeout=300, cwd="/")

    def start_archive(self, site="Plant"):
        versions = sorted(glob.glob("/usr/lib/postgresql/*/bin/initdb"))
        if not versions:
            raise RuntimeError("PostgreSQL server programs are not installed")
        self.pg_bin = os.path.dirname(versions[-1])
        pg = self.path("pg")
        os.makedirs(pg)
        if os.geteuid() == 0:
            nobody = pwd.getpwnam("nobody")
            os.chown(pg, nobody.pw_uid, nobody.pw_gid)
            os.chmod(self.root, 0o755)
        r = self._pg("initdb", "-D", pg + "/data", "-A", "trust", "-U", "postgres", "-E", "UTF8", "--no-sync")
        if r.returncode:
            raise RuntimeError("initdb failed: " + r.stdout + r.stderr)
        r = self._pg("pg_ctl", "-D", pg + "/data", "-l", pg + "/log", "-w", "-t", "120", "-o",
                     f"-k {pg} -c listen_addresses= -c fsync=off", "start")
        if r.returncode:
            raise RuntimeError("PostgreSQL did not start: " + r.stdout + r.stderr)
        self.pg_dir = pg
        subprocess.run(["psql", "-h", pg, "-U", "postgres", "-d", "postgres", "-c", "CREATE DATABASE archive"],
                       check=True, capture_output=True)
        self.db = f"host={pg} user=postgres dbname=archive"
        self.run("sondel-archive", "init", "--db", self.db)
        files = self.data_files("*")
        self.run("sondel-archive", "import", "--site", site, "--db", self.db, *files)

    def archive_has_view(self):
        r = subprocess.run(["psql", "-At", "-d", self.db, "-c",
                            "SELECT count(*) FROM pg_views WHERE viewname = 'reading_series'"],
                           capture_output=True, text=True)
        return r.stdout.strip() == "1"

    def stop_archive(self):
        if self.pg_bin:
            self._pg("pg_ctl", "-D", self.pg_dir + "/data", "-m", "fast", "-w", "stop")
            self.pg_bin = None

    # --- sondel-web -----------------------------------------------------
    def start_web(self):
        self.run("sondel-web", "passwd", USER, stdin=PASSWORD + "\n")
        self.run("sondel-settings", "set", "--type", "int", "WebRefreshSeconds", "2")
        args = [os.path.join(self.bin, "sondel-web"), "serve", "--listen", "127.0.0.1:0"]
        if self.db:
            args += ["--db", self.db]
        with open(self.path("web.log"), "w") as log:
            p = subprocess.Popen(args, env=self.env, stdout=subprocess.PIPE, stderr=log, text=True)
        self.procs["web"] = p
        line = p.stdout.readline()
        if "listening on" not in line:
            raise RuntimeError("sondel-web did not start: " + line + open(self.path("web.log")).read())
        self.base = line.strip().split(" on ", 1)[1]

    # --- the browser ----------------------------------------------------
    def start_browser(self, width=1280, height=900):
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        options = webdriver.ChromeOptions()
        for arg in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                    "--disable-background-networking", "--disable-component-update", "--disable-sync",
                    "--disable-dev-shm-usage", f"--user-data-dir={self.path('chromium')}",
                    f"--window-size={width},{height}"):
            options.add_argument(arg)
        options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
        service = Service(executable_path=shutil.which("chromedriver") or "/usr/bin/chromedriver",
                          log_path=self.path("chromedriver.log"))
        self.driver = webdriver.Chrome(options=options, service=service)
        self.driver.set_page_load_timeout(60)
        self.downloads = self.path("downloads")
        os.makedirs(self.downloads, exist_ok=True)
        self.driver.execute_cdp_cmd("Page.setDownloadBehavior", {"behavior": "allow", "downloadPath": self.downloads})
        return self.driver

    def login(self, navigate=True):
        """Fills the login form (of the page shown when navigate is false)."""
        from selenium.webdriver.common.by import By
        d = self.driver
        if navigate:
            d.get(self.base + "/login")
        d.find_element(By.ID, "user").send_keys(USER)
        d.find_element(By.ID, "password").send_keys(PASSWORD)
        d.find_element(By.CSS_SELECTOR, "#login-form button[type=submit]").click()

    def close(self):
        if self.driver:
            try:
                self.driver.quit()
            except Exception:
                pass
        for name in list(self.procs):
            p = self.procs.pop(name)
            if p.stdout:
                p.stdout.close()
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(30)
                except subprocess.TimeoutExpired:
                    p.kill()
        self.stop_archive()
        if self.keep:
            print("run folder kept:", self.root)
        else:
            shutil.rmtree(self.root, ignore_errors=True)
