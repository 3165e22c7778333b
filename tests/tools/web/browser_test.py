#!/usr/bin/env python3
"""sondel-web in a real browser: headless Chromium against the service host
with the logging engine stand-in and a PostgreSQL archive of its data files.
Logs in, checks every transmitter against sondelctl, sees an alarm arrive and
the service go, opens a month chart, downloads a CSV and checks it against
drc dump, is refused without login, and runs axe-core on every page.
    browser_test.py BIN_DIR SOURCE_DIR        (SONDEL_WEB_KEEP=1 keeps the run folder)"""
import datetime
import json
import os
import sys
import time
import unittest

sys.dont_write_bytecode = True  # no cache files in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from webworld import World, day_number_to_minute  # noqa: E402

BIN, SOURCE = sys.argv[1], sys.argv[2]
AXE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "vendor", "axe-core", "axe.min.js")


def wait(what, check, seconds, step=0.25):
    end = time.time() + seconds
    last = None
    while time.time() < end:
        try:
            last = check()
            if last:
                return last
        except Exception as e:  # the page may be in the middle of a refresh
            last = e
        time.sleep(step)
    raise AssertionError(f"{what}: not within {seconds} s (last: {last!r})")


class BrowserTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.world = World(BIN, SOURCE, keep=bool(os.environ.get("SONDEL_WEB_KEEP")))
        try:
            cls.world.start_service()
            cls.world.start_archive()
            cls.world.start_web()
            cls.driver = cls.world.start_browser()
        except Exception:
            cls.world.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.world.close()

    # helpers -------------------------------------------------------------
    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def fetch_status(self, url):
        return self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "fetch(arguments[0], {credentials: 'same-origin'}).then(r => done(r.status), e => done(-1));", url)

    def axe(self, page):
        with open(AXE) as f:
            self.js(f.read())
        violations = self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "axe.run(document, {resultTypes: ['violations']}).then(r => done(r.violations), e => done(String(e)));")
        self.assertIsInstance(violations, list, violations)
        bad = [(v["id"], v["impact"], [n["target"] for n in v["nodes"]][:3]) for v in violations
               if v.get("impact") in ("serious", "critical")]
        self.assertEqual(bad, [], f"axe-core on {page}")

    def row_text(self, serial, cls):
        return self.js(f"const r = document.querySelector('tr[data-serial=\"{serial}\"] .{cls}');"
                       "return r ? r.textContent : null;")

    # the checks, in the order of an operator's visit ------------------------
    def test_1_refused_without_login(self):
        self.driver.get(self.world.base + "/transmitter?serial=1101")
        self.assertTrue(self.driver.current_url.endswith("/login?next=%2Ftransmitter%3Fserial%3D1101"),
                        self.driver.current_url)
        for api in ("/api/receivers", "/api/site", "/api/transmitters/1101/csv", "/api/archive/overview"):
            self.assertEqual(self.fetch_status(api), 401, api)
        self.axe("the login page")
        self.world.login(navigate=False)
        wait("the transmitter page after login", lambda: "/transmitter?serial=1101" in self.driver.current_url, 20)

    def test_2_site_shows_what_sondelctl_reports(self):
        self.driver.get(self.world.base + "/")
        wait("connected", lambda: self.js("return document.getElementById('connection').textContent") == "Connected",
             30)
        for receiver in ("USB8-0417", "USB32-2290"):
            self.assertTrue(self.js(f"return !!document.querySelector('[data-receiver=\"{receiver}\"]')"), receiver)

        # Readings change every minute: compare within one minute, again on a change.
        def same():
            mismatches = []
            for receiver in ("USB8-0417", "USB32-2290"):
                for ch in self.world.sondelctl_raw(receiver):
                    if ch["sn"] == 0:
                        continue
                    name = self.row_text(ch["sn"], "name")
                    if name != ch["name"]:
                        mismatches.append((ch["sn"], "name", name, ch["name"]))
                        continue
                    state = self.row_text(ch["sn"], "state") or ""
                    if ch["state"].lower().replace("tms", "") != state.split(" (")[0].replace(" ", ""):
                        mismatches.append((ch["sn"], "state", state, ch["state"]))
                    if ch["state"] == "tmsLive" and ch["temperature"] and "C" in ch["reading"]:
                        want = f"{ch['temperature']:.1f}\u00a0°C"
                        got = self.row_text(ch["sn"], "temperature")
                        if got != want:
                            mismatches.append((ch["sn"], "temperature", got, want))
                    if ch["state"] == "tmsLive" and "R.H." in ch["reading"]:
                        want = f"{ch['humidity']:.1f}\u00a0% RH"
                        got = self.row_text(ch["sn"], "humidity")
                        if got != want:
                            mismatches.append((ch["sn"], "humidity", got, want))
            if mismatches:
                raise AssertionError(mismatches)
            return True
        wait("every transmitter as sondelctl reports it", same, 30, step=1)
        self.axe("the site overview")

    def test_3_alarm_appears_within_the_refresh(self):
        self.driver.get(self.world.base + "/")
        wait("connected", lambda: self.js("return document.getElementById('connection').textContent") == "Connected",
             30)
        # The cold room (about 4 °C) gets limits it is far below: the stand-in raises an alarm at its next scan.
        self.world.run("sondel-settings", "put", "LowLimitTemp:1101", "60")
        self.world.run("sondel-settings", "put", "HighLimitTemp:1101", "80")
        started = time.time()
        wait("the alarm on the page",
             lambda: any("1101" in li.text and "below 60.0" in li.text
                         for li in self.driver.find_elements("css selector", "#alarms li")),
             5 + 2 + 10)  # one scan of the stand-in, one refresh of the server and of the page, and margin
        print(f"alarm shown {time.time() - started:.1f} s after the limits were set", file=sys.stderr)
        self.assertEqual(self.row_text(1101, "alarm"), "Alarm")

    def test_4_month_chart_and_csv(self):
        self.driver.get(self.world.base + "/transmitter?serial=2203")
        wait("the last 24 hours", lambda: self.js("return document.body.dataset.chartPoints") == "1440", 30)
        self.driver.find_element("id", "this-month").click()
        now = datetime.datetime.now()
        first = now.replace(day=1, hour=0, minute=0, second=0, microsecond=0)
        following = (first + datetime.timedelta(days=32)).replace(day=1)
        minutes = int((following - first).total_seconds() // 60)
        started = time.time()
        wait("the month chart", lambda: self.js("return document.body.dataset.chartPoints") == str(minutes), 60)
        print(f"month chart of {minutes} minutes drawn in {time.time() - started:.2f} s", file=sys.stderr)
        self.assertTrue(self.js("return !!document.querySelector('#chart canvas')"))
        self.axe("the transmitter page")

        # The CSV of yesterday and today as the download link gives it.
        frm = (now - datetime.timedelta(days=1)).strftime("%Y-%m-%dT00:00")
        to = now.strftime("%Y-%m-%dT%H:%M")
        self.js(f"document.getElementById('from').value = '{frm}'; document.getElementById('to').value = '{to}';")
        self.driver.find_element("css selector", "#range-form button[type=submit]").click()
        wait("the range's link", lambda: frm in (self.js("return document.getElementById('csv-link').href") or "")
             .replace("%3A", ":"), 10)
        before = set(os.listdir(self.world.downloads))
        self.driver.find_element("id", "csv-link").click()
        path = wait("the downloaded CSV", lambda: [os.path.join(self.world.downloads, f)
                                                   for f in set(os.listdir(self.world.downloads)) - before
                                                   if f.endswith(".csv")], 30)[0]
        with open(path, encoding="utf-8") as f:
            rows = [line.rstrip("\r\n").split(",") for line in f if line.strip()]
        self.assertEqual(rows[0], ["Time", "Temperature (°C)"])
        csv = {r[0]: float(r[1]) for r in rows[1:]}
        self.assertGreater(len(csv), 100)

        # drc dump of the receiver's files: the first reading of each minute is the one the CSV shows.
        first_reading = {}
        for file in self.world.data_files("USB32-2290"):
            out = self.world.run("drc", "dump", file).stdout
            for line in out.splitlines():
                scan = json.loads(line)
                if "channels" not in scan:
                    continue
                minute = day_number_to_minute(scan["time"] + 1e-9)
                for ch in scan["channels"]:
                    if ch["sn"] == 2203 and ch["state"] == 1 and minute not in first_reading:
                        first_reading[minute] = ch["t"]
        checked = 0
        for minute, value in csv.items():
            self.assertIn(minute, first_reading, f"the CSV has {minute}, drc dump has no reading then")
            self.assertAlmostEqual(value, first_reading[minute], delta=0.006, msg=minute)
            checked += 1
        in_range = [m for m in first_reading if frm.replace("T", " ") <= m < to.replace("T", " ")]
        self.assertGreaterEqual(len(csv), 0.95 * len(in_range))
        print(f"CSV: {checked} minutes checked against drc dump", file=sys.stderr)

    def test_5_archive_overview(self):
        self.assertTrue(self.world.archive_has_view(), "sondel-archive init made no view reading_series")
        self.driver.get(self.world.base + "/archive")
        wait("the site Plant", lambda: self.js("return !!document.querySelector('[data-site=\"Plant\"]')"), 30)
        self.assertTrue(self.js("return !!document.querySelector('[data-site=\"Plant\"] tr[data-serial=\"1101\"]')"))
        self.axe("the archive overview")
        self.driver.find_element("css selector", '[data-site="Plant"] tr[data-serial="2203"] button').click()
        wait("the archive chart", lambda: self.js("return !!document.querySelector('#chart canvas')"), 30)
        self.assertEqual(self.js("return document.querySelector('#stats tbody th').textContent"), "Temperature (°C)")
        self.assertTrue(self.js("return document.querySelector('#stats tbody td').textContent") not in ("", "–"))

    def test_6_no_connection_when_the_service_stops(self):
        self.driver.get(self.world.base + "/")
        wait("connected", lambda: self.js("return document.getElementById('connection').textContent") == "Connected",
             30)
        self.world.stop_service()
        started = time.time()
        wait("No connection", lambda: self.js(
            "return document.getElementById('connection').textContent").startswith("No connection"), 2 + 2 + 6)
        print(f"\"No connection\" {time.time() - started:.1f} s after the service stopped", file=sys.stderr)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
