#!/usr/bin/env python3
"""End-to-end tests: scripts/demo's simulated device on a free port, driven
over HTTP as a browser would, checking status, headers and bodies the client
sees and the daemon simulator's message log. Nothing may be left running."""

import argparse
import http.client
import io
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import struct
import sys
import tarfile
import tempfile
import threading
import time
import unittest

ARGS = None
ADMIN = ("admin", "0192023a7bbd73250516f069df18b500")  # admin / admin123


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Device:
    def __init__(self):
        self.run = tempfile.mkdtemp(prefix="nvre2e.")
        self.port = free_port()
        self.proc = subprocess.Popen(
            [os.path.join(ARGS.source, "scripts", "demo"), "--no-build", "--quiet",
             "--build", ARGS.build, "--run", self.run, "--port", str(self.port)],
            start_new_session=True, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        deadline = time.time() + 60
        while time.time() < deadline:
            if self.proc.poll() is not None:
                raise RuntimeError("demo ended early:\n" + self.proc.stdout.read().decode())
            try:
                if self.request("GET", "/index.html")[0] == 200:
                    return
            except OSError:
                pass
            time.sleep(0.1)
        self.stop()
        raise RuntimeError("demo did not come up")

    @property
    def root(self):
        return os.path.join(self.run, "root")

    def request(self, method, path, body=None, headers=None):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=60)
        conn.request(method, path, body=body, headers=headers or {})
        r = conn.getresponse()
        data = r.read()
        conn.close()
        return r.status, {k.lower(): v for k, v in r.getheaders()}, data

    def cgi(self, name, body=None, ctype="application/json", query="", cookie="userName=admin"):
        path = "/cgi-bin/webcgi" + name + ("?" + query if query else "")
        headers = {"Cookie": cookie}
        if body is not None:
            headers["Content-Type"] = ctype
            return self.request("POST", path, body if isinstance(body, bytes) else body.encode(), headers)
        return self.request("GET", path, None, headers)

    def daemon_log(self):
        path = os.path.join(self.run, "logs", "coresim.log")
        with open(path) as f:
            # A line still being written is left for the next read.
            return [json.loads(line) for line in f if line.endswith("\n") and line.strip()]

    def await_log(self, want, since=0):
        """The daemon messages from index since on, once every code of want
        (a set, or a dict of code -> count) is among them. The simulator
        logs a message as it takes it in, which for one sent without
        waiting may be after the request has answered; only a message that
        never comes runs out the limit."""
        counts = want if isinstance(want, dict) else {code: 1 for code in want}
        deadline = time.time() + 60
        while True:
            log = self.daemon_log()[since:]
            codes = [m["code"] for m in log]
            if all(codes.count(c) >= n for c, n in counts.items()) or time.time() > deadline:
                return log
            time.sleep(0.05)

    def stop(self):
        """Ctrl-C, as a user would; then nothing of the group may remain."""
        try:
            self._stop()
        finally:
            shutil.rmtree(self.run, ignore_errors=True)

    def _stop(self):
        pgid = self.proc.pid
        try:
            os.killpg(pgid, signal.SIGINT)
        except ProcessLookupError:
            return
        try:
            self.proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            os.killpg(pgid, signal.SIGKILL)
            raise
        deadline = time.time() + 10
        while time.time() < deadline:
            try:
                os.killpg(pgid, 0)
            except ProcessLookupError:
                return
            time.sleep(0.1)
        os.killpg(pgid, signal.SIGKILL)
        raise AssertionError("processes of the demo were left running")


def p2p_server():
    """The registration server's name and port, as the program has them."""
    with open(os.path.join(ARGS.source, "platform", "p2p.h")) as f:
        text = f.read()
    return (re.search(r'#define P2P_SERVER_HOST "([^"]+)"', text).group(1),
            int(re.search(r"P2P_SERVER_PORT = (\d+)", text).group(1)))


def multipart(boundary, filename, data):
    return (b"--" + boundary + b"\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
            filename + b"\"\r\nContent-Type: application/octet-stream\r\n\r\n" + data +
            b"\r\n--" + boundary + b"--\r\n")


class EndToEnd(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dev = Device()

    @classmethod
    def tearDownClass(cls):
        cls.dev.stop()

    def test_login_with_the_factory_administrator(self):
        status, headers, body = self.dev.cgi("/1000", json.dumps({"userName": ADMIN[0], "md5": ADMIN[1]}),
                                             cookie="")
        self.assertEqual(status, 200)
        self.assertTrue(headers["content-type"].startswith("text/plain"), headers)
        answer = json.loads(body)
        self.assertGreaterEqual(answer["type"], 0, body)
        self.assertEqual(len(answer["sessionId"]), 32, body)
        self.assertTrue(answer["sessionId"].isdigit(), body)
        self.assertIn("remotePermisson", answer)

        status, _, body = self.dev.cgi("/1000", json.dumps({"userName": ADMIN[0], "md5": "0" * 32}))
        self.assertEqual(json.loads(body), {"type": -1})

    def test_add_a_user_and_list_it(self):
        user = {"name": "e2e_op", "password": "5f4dcc3b5aa765d61d8327deb882cf99", "type": 1,
                "permission": 0, "remotePermission": 0, "localliveview": "1011",
                "localplayback": "1", "remoteliveview": "1", "remoteplayback": "1"}
        status, headers, body = self.dev.cgi("/6071", json.dumps(user))
        self.assertEqual(status, 200)
        self.assertTrue(body.startswith(b"id="), body)
        status, headers, body = self.dev.cgi("/6070")
        self.assertEqual(status, 200)
        self.assertEqual(headers["content-type"], "application/json")
        names = [u["name"] for u in json.loads(body)]
        self.assertIn("e2e_op", names)
        self.assertIn(ADMIN[0], names)
        # The change reached the daemon: users-changed notice and log record.
        codes = [m["code"] for m in self.dev.await_log({3505, 3485})]
        self.assertIn(3505, codes)
        self.assertIn(3485, codes)

    def test_multipart_upload_is_placed_for_the_handler(self):
        data = bytes(range(256)) * 40 + b"\r\n--not-the-boundary\r\n"
        # The configuration import gets the upload under its client's base
        # name; the profile tool refuses what is no profile, and the file
        # stays in /tmp as it came.
        status, _, body = self.dev.cgi("/1008", multipart(b"e2eBoundary", b"C:\\cfg\\e2e.cfg", data),
                                       ctype="multipart/form-data; boundary=e2eBoundary")
        self.assertEqual((status, body), (200, b"CGI ERROR"))
        with open(os.path.join(self.dev.root, "tmp", "e2e.cfg"), "rb") as f:
            self.assertEqual(f.read(), data)
        # The web server's own store of a firmware upload, before webcgi runs.
        self.dev.cgi("/1010", multipart(b"B", b"fw.bin", b"FIRMWARE"), ctype="multipart/form-data; boundary=B")
        with open(os.path.join(self.dev.root, "dev", "shm", "updateFM.bin"), "rb") as f:
            self.assertEqual(f.read(), b"FIRMWARE")

    def test_p2p_registration_test_stays_on_this_machine(self):
        """"/7062" finds the registration server in the device's own hosts
        file, a loopback address, and nowhere else: the connection comes to
        a listener there (which hangs up, so the key exchange fails)."""
        name, port = p2p_server()
        with open(os.path.join(self.dev.root, "etc", "hosts")) as f:
            address = next(words[0] for words in (line.split() for line in f)
                           if words and not words[0].startswith("#") and name in words[1:])
        self.assertTrue(address.startswith("127."), address)
        seen = []
        with socket.socket() as server:
            server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            server.bind((address, port))
            server.listen(1)
            server.settimeout(120)  # only a request that never comes waits it out

            def serve():
                try:
                    conn, peer = server.accept()
                except OSError:
                    return
                seen.append(peer[0])
                conn.close()

            thread = threading.Thread(target=serve)
            thread.start()
            status, _, body = self.dev.cgi("/7062", '{"sn":"SN1","deviceName":"door"}')
            if not seen:
                server.shutdown(socket.SHUT_RDWR)
            thread.join()
        self.assertEqual(status, 200)
        self.assertEqual(body, b"4")
        self.assertEqual(len(seen), 1)
        self.assertTrue(seen[0].startswith("127."), seen)

    def test_unknown_request_name(self):
        # webcgi writes nothing at all for a name no module registered; the
        # web server turns an empty CGI answer into its own error page.
        for name in ("/9999", "/JSON", "/6070x"):
            status, headers, body = self.dev.cgi(name)
            self.assertEqual(status, 500, name)
            self.assertEqual(headers.get("content-type"), "text/html", name)

    def test_waited_exchange_answered_by_the_simulator(self):
        before = len(self.dev.daemon_log())
        status, headers, body = self.dev.cgi("/6075", "{}")
        self.assertEqual(status, 200)
        self.assertTrue(headers["content-type"].startswith("text/plain"), headers)
        self.assertRegex(body.decode(), r"^-?\d+$")
        codes = [m["code"] for m in self.dev.await_log({3265}, before)]
        self.assertIn(3265, codes)

    def test_network_settings_and_a_certificate_request(self):
        status, _, body = self.dev.cgi("/7041", json.dumps({"mode": 0, "ipAddr": "10.20.30.40", "DNS1": "9.9.9.9"}))
        self.assertEqual((status, body), (200, b"OK"))
        _, headers, body = self.dev.cgi("/7040", query="0")
        self.assertEqual(headers["content-type"], "application/json")
        answer = json.loads(body)
        self.assertEqual((answer["ipAddr"], answer["DNS1"], answer["mode"]), ("10.20.30.40", "9.9.9.9", 0))

        order = {"InstallType": 1, "Country": "DE", "CommonName": "nvr.e2e.example", "Email": "ops@example.com",
                 "Province": "Bavaria", "Organization": "E2E"}
        status, _, body = self.dev.cgi("/7080", json.dumps(order))
        self.assertEqual((status, body), (200, b"OK"))
        _, _, body = self.dev.cgi("/7089")
        self.assertEqual(json.loads(body), {"checkfile": "OK", "country_req": "DE",
                                            "common_name_req": "nvr.e2e.example", "email_req": "ops@example.com"})
        status, headers, csr = self.dev.cgi("/7082")
        self.assertEqual(status, 200)
        self.assertEqual(headers["content-type"], "application/octet-stream")
        self.assertIn("filename= ssl_cert.csr", headers["content-disposition"])
        with tempfile.NamedTemporaryFile(suffix=".csr") as f:
            f.write(csr)
            f.flush()
            check = subprocess.run(["openssl", "req", "-verify", "-noout", "-subject", "-in", f.name],
                                   capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stderr)
        self.assertIn("nvr.e2e.example", check.stdout)

    def test_recording_searched_downloaded_and_played(self):
        # The one download of the test suite: it lasts the 40 s of its
        # daemon budget, as every download does.
        status, _, body = self.dev.cgi("/4000", json.dumps(
            {"channelId": 3, "sid": -1, "streamType": 0, "time": "2026-12-01 00:00:00",
             "endTime": "2026-12-01 23:59:59"}))
        self.assertEqual(status, 200)
        found = json.loads(body)
        self.assertEqual(found["status"], "OK")
        section = found["section"][0]
        as_iso = lambda t: t.replace(" ", "T") + "Z"
        status, headers, data = self.dev.cgi("/4013", json.dumps(
            {"id": 3, "streamType": 0, "startTime": as_iso(section["startTime"]),
             "endTime": as_iso(section["endTime"])}))
        self.assertEqual(status, 200)
        self.assertEqual(headers.get("content-type"), "application/octet-stream")
        name = headers.get("content-disposition", "")
        self.assertRegex(name, r"^attachment; filename= 8DDD[0-9_]+-[0-9_]+_3\.avi$")
        self.assertEqual(data[:4], b"RIFF")
        self.assertFalse(os.path.exists(os.path.join(self.dev.root, "tmp", "pbdownload")))
        sent = [m for m in self.dev.await_log({1173}) if m["code"] == 1173]
        self.assertEqual(len(sent), 1)
        self.assertEqual(bytes.fromhex(sent[0]["payload"])[:4], (3).to_bytes(4, "little"))
        if not shutil.which("ffprobe"):
            self.skipTest("ffprobe is not installed")
        with tempfile.NamedTemporaryFile(suffix=".avi") as f:
            f.write(data)
            f.flush()
            probe = subprocess.run(
                ["ffprobe", "-v", "error", "-count_packets", "-show_entries",
                 "stream=codec_name,width,height,nb_read_packets", "-of", "default=nw=1", f.name],
                capture_output=True, text=True)
            self.assertEqual(probe.returncode, 0, probe.stderr)
            self.assertIn("codec_name=h264", probe.stdout)
            self.assertIn("width=320", probe.stdout)
            self.assertIn("nb_read_packets=100", probe.stdout)
            play = subprocess.run(["ffmpeg", "-v", "error", "-i", f.name, "-f", "null", "-"],
                                  capture_output=True, text=True)
            self.assertEqual((play.returncode, play.stderr), (0, ""))

    def test_alarm_input_action_set_changed_and_read_back(self):
        week = [[["08:00", "18:00", 1]] for _ in range(8)]
        dialog = {"alarmId": 6, "name": "e2e door",
                  "dialog": {"effective": week, "triAlarms": 3, "interval": 20, "triChannels": "0110",
                             "whiteInfo": [{"chnid": 2, "mode": 1, "time": 15}]}}
        status, headers, body = self.dev.cgi("/6027", json.dumps(dialog))
        self.assertEqual((status, body), (200, b"OK"))
        status, headers, body = self.dev.cgi("/6026", json.dumps({"alarmId": 6}))
        self.assertEqual(headers["content-type"], "application/json")
        got = json.loads(body)
        self.assertEqual((got["name"], got["triAlarms"], got["interval"], got["enable"], got["triChannels"]),
                         ("e2e door", 3, 20, 2, "0110"))
        self.assertEqual(got["whiteInfo"], [{"chnid": 2, "mode": 1, "time": 15}])
        self.assertEqual(got["effective"][7][0], {"startTime": "08:00", "endTime": "18:00", "actionType": 1})
        # The daemon heard which input changed.
        self.assertIn(1415, [m["code"] for m in self.dev.await_log({1415})])


    def test_ptz_preset_set_and_called(self):
        before = len(self.dev.daemon_log())
        speeds = {"panSpeed": 1, "tiltSpeed": 1, "zoomSpeed": 1, "focusSpeed": 1}
        status, _, body = self.dev.cgi("/5001", json.dumps(dict(channelId=0, presetId=3, action=22, name="Door", **speeds)))
        self.assertEqual((status, body), (200, b"OK"))
        status, _, body = self.dev.cgi("/5001", json.dumps(dict(channelId=0, presetId=3, action=23, **speeds)))
        self.assertEqual((status, body), (200, b"OK"))
        commands = [m for m in self.dev.await_log({1253: 2}, before) if m["code"] == 1253]
        self.assertEqual(len(commands), 2)
        _, headers, body = self.dev.cgi("/5005", json.dumps({"chn": 0}))
        self.assertEqual(headers["content-type"], "application/json")
        info = json.loads(body)
        self.assertEqual(info["status"], "OK")
        self.assertEqual(info["PRESET"][2], {"enable": 1, "name": "Door"})
        self.assertEqual(len(info["PRESET"]), 300)

    def test_channel_status_page(self):
        _, headers, body = self.dev.cgi("/8002")
        self.assertEqual(headers["content-type"], "application/json")
        channels = json.loads(body)["IPC"]
        self.assertEqual([c["id"] for c in channels], list(range(32)))
        self.assertEqual(channels[0]["name"], "CAM1")
        self.assertEqual(channels[0]["main"]["res"], {"width": 1920, "height": 1080})
        self.assertEqual(channels[5]["recordOn"], "--")

    def test_packet_capture_downloaded_as_an_archive(self):
        status, _, body = self.dev.cgi("/8005", json.dumps({"nic": "lo", "mntPath": "/tmp"}))
        self.assertEqual(status, 200)
        started = json.loads(body)
        self.assertEqual(started["dirPath"], "/tmp")
        name = started["fileName"]
        self.assertRegex(name, r"^rvpcap-\d{14}$")
        # The capture runs in the background: wait for its first file.
        first = os.path.join(self.dev.root, "tmp", name + "0")
        deadline = time.time() + 20
        while not os.path.exists(first) and time.time() < deadline:
            time.sleep(0.05)
        self.assertTrue(os.path.exists(first))

        status, headers, archive = self.dev.cgi("/8007", query="/tmp/" + name)
        self.assertEqual(status, 200)
        self.assertEqual(headers["content-type"], "application/octet-stream")
        self.assertIn("filename= packet.tar", headers["content-disposition"])
        with tarfile.open(fileobj=io.BytesIO(archive)) as tar:
            self.assertEqual(tar.getnames(), [name + "0.pcap"])
            capture = tar.extractfile(name + "0.pcap").read()
        magic, major, minor, _, _, _, link = struct.unpack("<IHHiIII", capture[:24])
        self.assertEqual((magic, major, minor, link), (0xA1B2C3D4, 2, 4, 1))
        _, _, caught, length = struct.unpack("<IIII", capture[24:40])
        self.assertEqual(len(capture), 40 + caught)
        self.assertGreater(length, 0)
        # The download takes the capture's files with it.
        self.assertFalse([f for f in os.listdir(os.path.join(self.dev.root, "tmp")) if f.startswith(name)])

    def test_network_disk_added_and_a_format_followed_by_the_disk_list(self):
        def disks():
            status, headers, body = self.dev.cgi("/6100")
            self.assertEqual(status, 200)
            self.assertEqual(headers["content-type"], "application/json")
            return {d["portId"]: d for d in json.loads(body)["HDD"]}

        before = len(self.dev.daemon_log())
        share = {"num": 1, "type": 10, "port": [20], "vendor": ["e2e"], "address": ["192.0.2.7"],
                 "directory": ["/video"], "userName": ["rec%20user"], "password": ["s%40fe"]}
        status, _, body = self.dev.cgi("/6201", json.dumps(share))
        self.assertEqual((status, json.loads(body)), (200, {"status": 0, "res": 0}))
        listed = disks()
        self.assertEqual((listed[20]["address"], listed[20]["directory"]), ("192.0.2.7", "/video"))
        self.assertEqual((listed[20]["userName"], listed[20]["password"]), ("rec%20user", "s%40fe"))
        self.assertEqual(listed[2]["bUsable"], 0)  # the simulator's new disk

        status, headers, body = self.dev.cgi("/6102", "2")
        self.assertEqual((status, body), (200, b"OK"))
        self.assertEqual(listed[2]["state"], 0)
        self.assertEqual((disks()[2]["state"], disks()[2]["bUsable"]), (1, 1))
        codes = [m["code"] for m in self.dev.await_log({3507, 3433, 3434, 3485}, before)]
        for code in (3507, 3433, 3434, 3485):
            self.assertIn(code, codes)

    def test_configuration_export_shows_in_the_device_log(self):
        status, _, body = self.dev.cgi("/1007")
        self.assertEqual(status, 200)
        self.assertRegex(body.decode(), r"^OK filename=config_\d{14}\.cfg\r\n$")
        name = body.decode()[len("OK filename="):-2]
        status, headers, config = self.dev.cgi("/1013")
        self.assertEqual(status, 200)
        self.assertEqual(headers["content-type"], "application/octet-stream")
        self.assertIn("filename= " + name, headers["content-disposition"])
        self.assertTrue(config.startswith(b"SQLite format 3"), config[:32])
        self.assertFalse(os.path.exists(os.path.join(self.dev.root, "tmp", name)))
        # The downloaded file imports again.
        status, _, body = self.dev.cgi("/1008", multipart(b"B", name.encode(), config),
                                       ctype="multipart/form-data; boundary=B")
        self.assertEqual((status, body), (200, b"OK"))

        search = {"language": "en", "mainType": 4, "subTypeArr": [213, 214], "startTime": "2000-01-01 00:00:00",
                  "endTime": "2037-12-31 23:59:59", "curPageNum": 1, "chnMask": "", "searchNoChn": 1}
        status, headers, body = self.dev.cgi("/1002", json.dumps(search))
        self.assertEqual(headers["content-type"], "application/json")
        page = json.loads(body)
        self.assertEqual((page["count"], page["num"]), (2, 2), body)
        self.assertEqual([(e["subTypeValue"], e["subType"], e["user"], e["ip"]) for e in page["log"]],
                         [(213, "Configuration export", "admin", "127.0.0.1"),
                          (214, "Configuration import", "admin", "127.0.0.1")])

        # An export names operation sub types as three bit sets over 10:
        # sub types 101, 213 and 214.
        search.update(startTime="2000-01-01T00:00:00", endTime="2037-12-31T23:59:59", ch=0, na=1,
                      subTypeArr=[11, 10, 10 + (1 << 13) + (1 << 14)])
        status, headers, csv = self.dev.cgi("/1003", json.dumps(search))
        self.assertEqual(headers["content-type"], "application/octet-stream")
        self.assertRegex(headers["content-disposition"], r"attachment; filename= Operation_log_\w+_\d{14}\.csv")
        rows = csv.decode().split("\r\n")
        self.assertEqual(rows[0], "Number,Time,Main,Sub,Parameter,User,Ip,Channel,Log information,")
        self.assertRegex(rows[1], r"^1,[\d: -]+,Operation,Configuration export,None,admin,127\.0\.0\.1,0,\".+\",$")
        self.assertEqual(len(rows), 4, csv)  # two rows and the last line's end
        self.assertEqual(self.dev.cgi("/1022")[2], b"NO")

    def test_line_crossing_event_set_and_read_back(self):
        before = len(self.dev.daemon_log())
        line = {"chnid": 2, "enable": 1, "objtype": 1, "width": 1920, "height": 1080, "copyChn": "",
                "line": [{"position": "100;50;300;200", "direction": 2}],
                "dialog": {"chnid": 2, "triAlarms": 5, "interval": 30}}
        status, headers, body = self.dev.cgi("/6139", json.dumps(line))
        self.assertEqual((status, body), (200, b"OK"))
        self.assertTrue(headers["content-type"].startswith("text/plain"), headers)
        codes = [m["code"] for m in self.dev.await_log({1412, 3248}, before)]
        self.assertIn(1412, codes)
        self.assertIn(3248, codes)

        # The camera keeps the line in its own picture; the page sees it on its canvas again.
        _, headers, body = self.dev.cgi("/6138", json.dumps({"channel": 2}))
        self.assertEqual(headers["content-type"], "application/json")
        answer = json.loads(body)
        self.assertEqual(answer["line"][0], {"direction": 2, "position": "100;50;300;200"})
        self.assertEqual((answer["enable"], answer["width"], answer["height"], answer["objtype"]), (1, 1920, 1080, 1))

        _, _, body = self.dev.cgi("/6148", json.dumps({"chnid": 2, "event": 4}))
        action = json.loads(body)["action"][0]
        self.assertEqual((action["chnid"], action["event"], action["triAlarms"], action["interval"]), (2, 4, 5, 30))

    def test_stream_settings_changed_and_read_back(self):
        change = {"id": 1, "mainResWidth": 1280, "mainResHeight": 720, "mainFramerate": 20, "mainBitrate": 2048,
                  "IframeInterval": 40, "subEnable": 1, "audioEnable": 0, "mainVideoType": 1}
        status, headers, body = self.dev.cgi("/2010", json.dumps(change))
        self.assertEqual(status, 200)
        self.assertEqual(json.loads(body), {"res": "01" + "0" * 62})

        _, headers, body = self.dev.cgi("/2009", json.dumps({"chnid": 1}))
        self.assertEqual(headers["content-type"], "application/json")
        streams = json.loads(body)
        self.assertEqual((streams["stateCode"], streams["id"], streams["name"]), (0, 1, "CAM2"))
        main = streams["main"]
        self.assertEqual(main["res"][main["curRes"]], {"width": 1280, "height": 720, "name": "1280*720"})
        self.assertEqual((main["framerate"], main["bitrate"], main["iframeinterval"]), (20, 2048, 40))
        # The change was entered in the device log as a camera operation.
        self.assertIn(3485, [m["code"] for m in self.dev.await_log({3485})])

    def test_exception_notification_set_and_read_back_and_a_camera_motion_area(self):
        before = len(self.dev.daemon_log())
        url = "http://192.0.2.5/alert?disk=%25full"
        dialog = {"exception": [1, 0, 1, 0, 1, 0, 1], "recordFailedMailInterval": 15,
                  "httpParams": {"diskFull": {"exceptId": 0, "url": url, "username": "ops", "password": "pw"}}}
        status, headers, body = self.dev.cgi("/6998", json.dumps(dialog))
        self.assertEqual((status, body), (200, b'{"status":"CGI SUCCESS"}'))
        self.assertEqual(headers["content-type"], "application/json")
        codes = [m["code"] for m in self.dev.await_log({2104, 3394}, before)]
        self.assertIn(2104, codes)
        self.assertIn(3394, codes)

        _, _, body = self.dev.cgi("/6999", "")
        answer = json.loads(body)
        self.assertEqual(answer["exception"], [1, 0, 1, 0, 1, 0, 1])
        self.assertEqual(answer["recordFailedMailInterval"], 15)
        self.assertEqual(answer["httpParams"]["diskFull"],
                         {"exceptId": 0, "url": url, "username": "ops", "password": "pw"})
        self.assertEqual(answer["httpParams"]["diskError"]["exceptId"], -1)

        # A waited exchange of the same module, answered by the simulator.
        _, headers, body = self.dev.cgi("/6098", json.dumps({"id": 1}))
        self.assertEqual(headers["content-type"], "application/json")
        self.assertEqual(json.loads(body)["map"], "0011110000")


    def test_discovered_camera_added_to_a_channel(self):
        status, headers, body = self.dev.cgi("/2006", json.dumps({"protocol": 0, "nic": "eth0"}))
        self.assertEqual(status, 200)
        self.assertEqual(headers["content-type"], "application/json")
        found = json.loads(body)
        self.assertEqual(found["resultString"], "OK")
        self.assertGreaterEqual(len(found["IPC"]), 1)
        cam = found["IPC"][0]
        self.assertEqual(list(cam)[:4], ["ipAddr", "managePort", "protocol", "macAddr"])
        sent = [m for m in self.dev.await_log({3200}) if m["code"] == 3200]
        self.assertEqual(bytes.fromhex(sent[-1]["payload"]), (0).to_bytes(4, "little"))

        status, _, body = self.dev.cgi("/2014", json.dumps({"ipAddr": cam["ipAddr"], "managePort": cam["managePort"],
                                                            "userName": "admin", "password": "admin",
                                                            "camProtocol": cam["protocol"]}))
        self.assertEqual((status, body), (200, b"OK"))
        camera = {"id": 5, "name": cam["name"], "enable": 1, "camProtocol": cam["protocol"], "ipAddr": cam["ipAddr"],
                  "managePort": cam["managePort"], "userName": "admin", "password": "admin", "transmitProtocol": 0,
                  "enableSubStream": 1, "syncTime": 1, "mac_addr": cam["macAddr"]}
        status, _, body = self.dev.cgi("/2004", json.dumps(camera))
        self.assertEqual((status, body), (200, b"OK"))
        _, headers, body = self.dev.cgi("/2000", json.dumps({"chnid": 5}))
        self.assertEqual(headers["content-type"], "application/json")
        added = json.loads(body)
        self.assertEqual((added["id"], added["name"], added["ipAddr"], added["managePort"], added["mac_addr"]),
                         (5, cam["name"], cam["ipAddr"], cam["managePort"], cam["macAddr"]))
        # The new channel's streams, as its camera reports them.
        _, headers, body = self.dev.cgi("/2009", json.dumps({"chnid": 5}))
        self.assertEqual(headers["content-type"], "application/json")
        streams = json.loads(body)
        self.assertEqual((streams["stateCode"], streams["id"], streams["name"]), (0, 5, cam["name"]))
        self.assertGreaterEqual(len(streams["main"]["res"]), 1)

    def test_camera_firmware_uploaded_through_the_web_server(self):
        image = b"IPCFW" + bytes(range(256)) * 8
        status, headers, body = self.dev.cgi("/2079", multipart(b"camBoundary", b"ipc.bin", image),
                                             ctype="multipart/form-data; boundary=camBoundary")
        self.assertEqual(status, 200)
        self.assertTrue(headers["content-type"].startswith("text/plain"), headers)
        self.assertTrue(body.startswith(b"chnid="), body)
        self.assertTrue(body.endswith(b"\r\n"), body)
        self.assertIn(b"chnMask=", body)
        with open(os.path.join(self.dev.root, "dev", "shm", "updateIPCFM.bin"), "rb") as f:
            self.assertEqual(f.read(), image)
        self.assertIn(3386, [m["code"] for m in self.dev.await_log({3386})])


    def test_osd_text_set_and_read_back(self):
        osd = {"type": 0, "ch": 3, "enable_text": 1, "text_name": "Loading bay", "textpos": 2, "enable_date": 1,
               "datepos": 1, "dateformat": 0, "fontSize": 1}
        status, headers, body = self.dev.cgi("/6996", json.dumps(osd))
        self.assertEqual((status, body), (200, b"OK"))
        _, headers, body = self.dev.cgi("/6997", json.dumps({"id": 3}))
        self.assertEqual(headers["content-type"], "application/json")
        answer = json.loads(body)
        self.assertEqual((answer["text_name"], answer["textpos"], answer["disconnect"]), ("Loading bay", 2, 1))

        # The recorder's own OSD row of the channel, positions with fractions.
        row = {"camId": 3, "camName": "Bay", "showName": 1, "showDate": 1, "showWeek": 0, "dateFormat": 2,
               "timeFormat": 1, "datePosX": 0.25, "datePosY": 0.5, "namePosX": 0.75, "namePosY": 0.125, "alpha": 1}
        self.assertEqual(self.dev.cgi("/6001", json.dumps(row))[2], b"OK")
        self.assertEqual(json.loads(self.dev.cgi("/6000", query="3")[2]), row)

    def test_plate_added_is_in_the_plate_database(self):
        import sqlite3
        status, headers, body = self.dev.cgi("/6184", json.dumps({"cnt": 1, "plate": [["black", "AB%20123%27"]]}))
        self.assertEqual((status, json.loads(body)), (200, {"count": 1}))
        db = sqlite3.connect(os.path.join(self.dev.root, "mnt", "nand", "app", "anpr.db"))
        try:
            rows = db.execute("SELECT type, plate FROM anpr_list").fetchall()
        finally:
            db.close()
        self.assertEqual(rows, [("black", "AB 123'")])

def main():
    global ARGS
    ap = argparse.ArgumentParser()
    ap.add_argument("--source", required=True)
    ap.add_argument("--build", required=True)
    ARGS, rest = ap.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
