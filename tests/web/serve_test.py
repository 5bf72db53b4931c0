"""The page server (tools/web_serve.py): it serves the page folder, sends a precompressed copy
to browsers that take gzip, and refuses every path that would leave the folder."""
import gzip
import http.client
import http.server
import os
import socket
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import web_serve  # noqa: E402


class PageServerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        base = os.path.realpath(cls.tmp.name)
        cls.root = os.path.join(base, "site")
        os.makedirs(os.path.join(cls.root, "sub"))
        with open(os.path.join(cls.root, "index.html"), "w") as f:
            f.write("<p>page</p>")
        with open(os.path.join(cls.root, "trickshot.js"), "w") as f:
            f.write("var game = 1;")
        with open(os.path.join(cls.root, "trickshot.js.gz"), "wb") as f:
            f.write(gzip.compress(b"var game = 1;"))
        with open(os.path.join(base, "secret.txt"), "w") as f:
            f.write("outside the page folder")
        os.symlink(os.path.join(base, "secret.txt"), os.path.join(cls.root, "link.txt"))
        handler = type("Handler", (web_serve.PageHandler,), {"root": cls.root, "log_message": lambda *a: None})
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        cls.port = cls.server.server_address[1]
        cls.thread = threading.Thread(target=cls.server.serve_forever, daemon=True)
        cls.thread.start()

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.server.server_close()
        cls.tmp.cleanup()

    def get(self, path, headers=None):
        c = http.client.HTTPConnection("127.0.0.1", self.port, timeout=5)
        c.request("GET", path, headers=headers or {})
        r = c.getresponse()
        body = r.read()
        c.close()
        return r, body

    def raw_status(self, target):
        """The status line for a request target sent as it stands (no client normalises it)."""
        with socket.create_connection(("127.0.0.1", self.port), timeout=5) as s:
            s.sendall(("GET %s HTTP/1.0\r\n\r\n" % target).encode())
            return s.recv(64).split(b"\r\n", 1)[0].decode()

    def test_serves_the_page_and_its_files(self):
        r, body = self.get("/")
        self.assertEqual(r.status, 200)
        self.assertEqual(body, b"<p>page</p>")
        self.assertTrue(r.getheader("Content-Type").startswith("text/html"))
        r, body = self.get("/trickshot.js")
        self.assertEqual(body, b"var game = 1;")
        self.assertIsNone(r.getheader("Content-Encoding"))

    def test_sends_the_gzip_copy_to_browsers_that_accept_it(self):
        r, body = self.get("/trickshot.js", {"Accept-Encoding": "gzip, deflate"})
        self.assertEqual(r.status, 200)
        self.assertEqual(r.getheader("Content-Encoding"), "gzip")
        self.assertTrue(r.getheader("Content-Type").startswith("text/javascript"))
        self.assertEqual(gzip.decompress(body), b"var game = 1;")

    def test_refuses_paths_outside_the_folder(self):
        for target in ["/../secret.txt", "/sub/../../secret.txt", "/%2e%2e/secret.txt", "/..%2fsecret.txt",
                       "/sub/..%5c..%5csecret.txt", "/link.txt", "/missing.html", "/sub/", "//etc/passwd",
                       "/index.html%00.js"]:
            with self.subTest(target=target):
                self.assertIn(" 404 ", self.raw_status(target) + " ")


if __name__ == "__main__":
    unittest.main()
