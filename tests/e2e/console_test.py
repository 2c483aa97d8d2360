#!/usr/bin/env python3
"""The console of scripts/demo in a real headless Chromium, as a person
would use it: log in, list the users, add a camera and change a camera's
alarm inputs, and see what each request did: its daemon messages decoded
into named fields, its operation-log record and its changes to the store.
The simulated device runs on a free port, so the test runs beside others;
screenshots of the page are left in the build folder
(tests/e2e/console.png, console-alarms.png). Exits 77 (skipped) only when
Chromium is not installed."""

import argparse
import hashlib
import json
import os
import shutil
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SKIPPED = 77
ARGS = None
WAIT = 30  # seconds for a page condition; the machine may be busy with other tests


def chromium_path():
    return shutil.which("chromium") or shutil.which("chromium-browser")


def start_browser(profile):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    driver = shutil.which("chromedriver") or "/usr/lib/chromium/chromedriver"
    if not os.path.exists(driver):
        raise RuntimeError("chromium is installed but its WebDriver is not: scripts/deps installs chromium-driver")
    options = webdriver.ChromeOptions()
    options.binary_location = chromium_path()
    # This machine's network is closed: no background connections.
    for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--disable-dev-shm-usage", "--window-size=1400,1000", "--user-data-dir=" + profile):
        options.add_argument(flag)
    return webdriver.Chrome(service=Service(executable_path=driver, log_path=os.devnull), options=options)


class Console(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        sys.path.insert(0, HERE)
        import e2e_test
        sys.path.insert(0, os.path.join(ARGS.source, "tools", "console"))
        import catalog

        e2e_test.ARGS = ARGS
        cls.catalog = catalog.build(ARGS.source)
        cls.dev = e2e_test.Device()
        cls.profile = tempfile.mkdtemp(prefix="nvrconsole.")
        try:
            cls.browser = start_browser(cls.profile)
        except Exception:
            cls.dev.stop()
            shutil.rmtree(cls.profile, ignore_errors=True)
            raise
        cls.base = "http://127.0.0.1:%d/" % cls.dev.port
        cls.shots = os.path.join(ARGS.build, "tests", "e2e")
        os.makedirs(cls.shots, exist_ok=True)

    @classmethod
    def tearDownClass(cls):
        try:
            cls.browser.quit()
        finally:
            cls.dev.stop()
            shutil.rmtree(cls.profile, ignore_errors=True)

    # -- helpers

    def wait_for(self, condition, what):
        from selenium.webdriver.support.ui import WebDriverWait
        return WebDriverWait(self.browser, WAIT).until(lambda d: condition(), message=what)

    def by_id(self, element_id):
        return self.browser.find_element("id", element_id)

    def text(self, element_id):
        return self.by_id(element_id).text

    def listed(self):
        return [b.get_attribute("data-name") for b in self.browser.find_elements("css selector", "button.req")]

    def message_rows(self):
        """(code, length) of each daemon message the page shows."""
        rows = self.browser.find_elements("css selector", "#message-table tbody tr.message")
        return [(int(r.get_attribute("data-code")), int(r.get_attribute("data-length"))) for r in rows]

    def messages_done(self):
        return (self.by_id("messages").get_attribute("data-state") == "done" and
                self.by_id("store").get_attribute("data-state") == "done")

    def decoded(self, code):
        """{field: value} of each decoded message of a code, in order."""
        out = []
        for box in self.browser.find_elements("css selector", '#message-table tr.decoded[data-code="%d"]' % code):
            rows = box.find_elements("css selector", "tr.field")
            out.append({r.get_attribute("data-field"): r.get_attribute("data-value") for r in rows})
        return out

    def layouts(self):
        return [r.get_attribute("data-layout") for r in
                self.browser.find_elements("css selector", "#message-table tr.message")]

    def log_records(self):
        return [{d.get_attribute("data-name"): d.text for d in dl.find_elements("css selector", "dd")}
                for dl in self.browser.find_elements("css selector", "#oplog dl.oplog-record")]

    def store_changes(self):
        """(what, kind, before, after) of each store change shown."""
        return [tuple(td.text for td in tr.find_elements("css selector", "td"))
                for tr in self.browser.find_elements("css selector", "#store-table tbody tr")]

    def choose(self, name):
        search = self.by_id("search")
        search.clear()
        search.send_keys(name)
        self.wait_for(lambda: self.listed() == [name], "the search for %s finds it alone" % name)
        self.browser.find_element("css selector", 'button.req[data-name="%s"]' % name).click()
        self.wait_for(lambda: self.text("request-name") == name, "%s is chosen" % name)

    def send_and_wait(self, name):
        self.by_id("send").click()
        self.wait_for(lambda: self.text("result-name") == name and self.messages_done(),
                      "the answer to %s and its daemon messages" % name)

    def shot(self, name):
        path = os.path.join(self.shots, name)
        self.browser.save_screenshot(path)
        return path

    def fresh_page(self):
        self.browser.get(self.base)
        self.browser.execute_script("sessionStorage.clear(); document.cookie.split(';').forEach("
                                    "c => document.cookie = c.split('=')[0].trim() + '=; path=/; max-age=0');")
        self.browser.get(self.base)
        self.wait_for(lambda: self.browser.execute_script("return document.body.dataset.ready") == "1",
                      "the console has loaded its catalogue")

    # -- tests

    def test_log_in_list_users_add_a_camera(self):
        try:
            self.use_the_console()
        except BaseException:
            print("page at the failure: " + self.shot("console-failure.png"), file=sys.stderr)
            raise

    def use_the_console(self):
        self.fresh_page()
        self.assertTrue(self.by_id("login-view").is_displayed())

        # A wrong password is refused on the page.
        self.by_id("login-password").send_keys("not-the-password")
        self.by_id("login-button").click()
        self.wait_for(lambda: self.text("login-error") != "", "the refusal of a wrong password")
        self.assertEqual(self.text("login-error"), "Wrong user name or password.")
        self.assertFalse(self.by_id("console-view").is_displayed())

        # The factory account; the page sends the password's digest.
        user = self.by_id("login-user")
        user.clear()
        user.send_keys("admin")
        password = self.by_id("login-password")
        password.clear()
        password.send_keys("admin123")
        self.by_id("login-button").click()
        self.wait_for(lambda: self.by_id("console-view").is_displayed(), "the console after logging in")
        self.assertEqual(self.text("session-user"), "admin")
        self.wait_for(self.messages_done, "the log-in's daemon messages")
        self.assertEqual(self.text("result-name"), "/1000")
        login = json.loads(self.text("result-body"))
        self.assertEqual(login["userName"], "admin")
        self.assertEqual(login["type"], 0)
        self.assertIn((3485, 672), self.message_rows())  # the log-in's operation-log record

        # Every request of the catalogue, each once, grouped by module.
        names = [r["name"] for r in self.catalog["requests"]]
        self.assertEqual(self.listed(), names)
        groups = self.browser.find_elements("css selector", "#request-list details")
        self.assertEqual([g.get_attribute("data-module") for g in groups],
                         [m["name"] for m in self.catalog["modules"]])

        # List the users.
        self.choose("/6070")
        self.send_and_wait("/6070")
        self.assertEqual(self.text("result-status"), "HTTP 200 OK")
        users = json.loads(self.text("result-body"))
        self.assertIn("admin", [u["name"] for u in users])
        self.by_id("result-headers-box").click()
        self.assertIn("application/json", self.text("result-headers"))

        # Add a camera with the module's example, and see what reached the
        # daemon: exactly the lines the simulator logged for it.
        self.choose("/2004")
        example = json.loads(self.by_id("editor").get_attribute("value"))
        self.assertEqual(example["name"], "Gate")
        before = len(self.dev.daemon_log())
        self.send_and_wait("/2004")
        self.assertEqual(self.text("result-status"), "HTTP 200 OK")
        self.assertEqual(self.text("result-body"), "OK")
        logged = [(m["code"], m["length"]) for m in self.dev.daemon_log()[before:]]
        shown = self.message_rows()
        self.assertEqual(shown, logged)
        self.assertEqual([code for code, _ in shown], [1201, 1206, 3485])
        self.assertEqual(shown[0][1], 4)  # the channel notice carries the channel
        # Each message by the layout the program sends it with, its fields
        # by name; the log record in the device log's words.
        self.assertEqual(self.layouts(), ["cameras::ChannelNotice", "cameras::PoeNotice", "LogInfo"])
        self.assertEqual(self.decoded(1201), [{"chnid": "1"}])
        log = self.decoded(3485)[0]
        self.assertEqual((log["main_type"], log["user_name"]), ("4", '"admin"'))
        record, = self.log_records()
        self.assertEqual(record["mainType"], "4 (Operation)")
        self.assertEqual(record["user"], "admin")
        self.assertEqual(record["address"], "127.0.0.1")
        self.assertEqual(record["channel"], "2")
        self.assertRegex(record["subType"], r"^\d+ \(.+\)$")
        self.assertRegex(record["paramType"], r"^\d+ \(.+\)$")
        # The camera's record as the store has it now.
        changes = {what: (kind, before, after) for what, kind, before, after in self.store_changes()}
        self.assertEqual(changes["camera {id=1, deleted=0}.ipAddr"], ("changed", '""', '"192.168.1.20"'))
        self.assertEqual(changes["camera {id=1, deleted=0}.enable"], ("changed", "0", "1"))
        self.assertEqual(changes["osd {camId=1}.camName"][2], '"Gate"')
        self.browser.execute_script("document.getElementById('messages').scrollIntoView({block: 'end'})")
        print("screenshot: " + self.shot("console.png"))

        # A camera's alarm inputs: the settings message decoded by its
        # fields, the input's name and action schedule changed in the store.
        self.choose("/6025")
        self.send_and_wait("/6025")
        self.assertEqual(self.text("result-body"), "OK")
        self.assertEqual(self.layouts(), ["alarms::CameraAlarmInSet", "alarms::MaskNotice"])
        settings, = self.decoded(3325)
        self.assertEqual((settings["alarm[0].alarmEnable"], settings["alarm[0].alarmType"], settings["alarmCnt"]),
                         ("1", "0", "1"))
        self.assertEqual((settings["mask.low"], settings["mask.high"]), ("3", "0"))  # copy channel 1 and its own 0
        self.assertEqual(self.decoded(1417), [{"low": "3", "high": "0"}])
        self.assertEqual(self.log_records(), [])
        changes = self.store_changes()
        self.assertIn(("alarm_chnIn_event_name {chnid=0, alarmid=0}.name", "changed", '""', '"Fence"'), changes)
        self.assertTrue(any(what.startswith("schedule alarm_chnIn_effective0_schedule channel 0")
                            for what, *_ in changes), changes)
        self.by_id("store").location_once_scrolled_into_view
        print("screenshot: " + self.shot("console-alarms.png"))

        # The camera is there when asked for through the console.
        self.choose("/2000")
        self.send_and_wait("/2000")
        camera = json.loads(self.text("result-body"))
        self.assertEqual((camera["id"], camera["name"], camera["ipAddr"]), (1, "Gate", "192.168.1.20"))

        # Text that is not JSON is not sent while the check is on.
        self.choose("/2004")
        editor = self.by_id("editor")
        editor.clear()
        editor.send_keys('{"id": 1,')
        self.assertIn("Not JSON", self.text("editor-check"))
        before = len(self.dev.daemon_log())
        self.by_id("send").click()
        self.wait_for(lambda: "not JSON" in self.text("send-error"), "the refusal to send text that is not JSON")
        self.assertEqual(self.text("result-name"), "/2000")
        self.assertEqual(len(self.dev.daemon_log()), before)

    def test_openapi_description_served_and_linked(self):
        self.fresh_page()
        link = self.by_id("openapi-link")
        self.assertEqual(link.get_attribute("href"), self.base + "openapi.json")
        status, headers, body = self.dev.request("GET", "/openapi.json")
        self.assertEqual(status, 200)
        self.assertIn("application/json", headers["content-type"])
        with open(os.path.join(ARGS.source, "docs", "openapi.json"), "rb") as f:
            self.assertEqual(body, f.read())
        # The store's view takes nothing from the client and writes nothing.
        self.assertEqual(self.dev.request("POST", "/store.json", b"{}",
                                          {"Content-Type": "application/json"})[0], 405)

    def test_password_digest_in_the_browser(self):
        self.fresh_page()
        texts = ["", "a", "abc", "admin123", "message digest", "пароль ✓"] + ["x" * n for n in
                                                                             (55, 56, 57, 63, 64, 65, 119, 120, 1000)]
        got = self.browser.execute_async_script(
            "const [texts, done] = arguments;"
            "import('/md5.js').then(m => done(texts.map(m.md5Hex)), e => done(String(e)));", texts)
        self.assertEqual(got, [hashlib.md5(t.encode()).hexdigest() for t in texts])
        self.assertEqual(got[3], "0192023a7bbd73250516f069df18b500")


def main():
    global ARGS
    ap = argparse.ArgumentParser()
    ap.add_argument("--source", required=True)
    ap.add_argument("--build", required=True)
    ARGS, rest = ap.parse_known_args()
    if not chromium_path():
        print("SKIP: chromium is not installed (scripts/deps installs it)")
        return SKIPPED
    result = unittest.main(argv=[sys.argv[0]] + rest, verbosity=2, exit=False).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
