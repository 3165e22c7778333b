#!/usr/bin/env python3
"""Pictures of sondel-web's pages for review, at a desktop's and a phone's width:
web-login, web-site-overview, web-transmitter-chart and web-archive-overview (each
also as NAME-phone.png). Runs the same site as the browser test.
    web_screenshots.py BIN_DIR SOURCE_DIR OUT"""
import os
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from webworld import World  # noqa: E402

WIDTHS = {"": (1280, 900), "-phone": (390, 844)}


def shoot(driver, out, name, suffix):
    width, height = WIDTHS[suffix]
    full = driver.execute_script("return document.documentElement.scrollHeight")
    driver.set_window_size(width, min(max(height, full + 140), 5000))
    time.sleep(0.5)  # charts follow the width
    driver.save_screenshot(os.path.join(out, f"{name}{suffix}.png"))
    driver.set_window_size(width, height)


def wait_for(driver, script, seconds=30):
    end = time.time() + seconds
    while time.time() < end:
        if driver.execute_script(script):
            return
        time.sleep(0.25)
    raise RuntimeError("not within time: " + script)


def main():
    bin_dir, source, out = sys.argv[1:4]
    os.makedirs(out, exist_ok=True)
    world = World(bin_dir, source)
    try:
        world.start_service()
        world.start_archive()
        world.start_web()
        world.run("sondel-settings", "put", "LowLimitTemp:2202", "10")
        world.run("sondel-settings", "put", "HighLimitTemp:2202", "18")
        driver = world.start_browser()
        for suffix, (width, height) in WIDTHS.items():
            driver.set_window_size(width, height)
            driver.delete_all_cookies()
            driver.get(world.base + "/login")
            shoot(driver, out, "web-login", suffix)
            world.login()
            wait_for(driver, "return document.getElementById('connection').textContent === 'Connected'")
            time.sleep(6)  # one scan: the alarm of the clean room shows
            shoot(driver, out, "web-site-overview", suffix)
            driver.get(world.base + "/transmitter?serial=2202")
            wait_for(driver, "return document.body.dataset.chartPoints === '1440'")
            shoot(driver, out, "web-transmitter-chart", suffix)
            driver.get(world.base + "/archive")
            wait_for(driver, "return document.getElementById('archive-message').textContent !== 'Loading…'")
            buttons = driver.find_elements("css selector", '[data-site] tr[data-serial="2202"] button')
            if buttons:
                buttons[0].click()
                wait_for(driver, "return !!document.querySelector('#chart canvas')")
            shoot(driver, out, "web-archive-overview", suffix)
        print("web pictures in", out)
    finally:
        world.close()


if __name__ == "__main__":
    main()
