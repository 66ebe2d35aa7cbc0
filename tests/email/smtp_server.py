#!/usr/bin/env python3
"""A local SMTP server for the e-mail tests.

serve OUTDIR CERT KEY WRONG_CERT WRONG_KEY HOST PLAIN_HOST USER PASSWORD
    Listens on HOST:587 (STARTTLS required), HOST:465, HOST:25 and HOST:2525
    (TLS from the start), HOST:2465 (TLS from the start, certificate for another name) and
    PLAIN_HOST:587 (no TLS at all), accepts AUTH with USER/PASSWORD only, and
    stores every message as OUTDIR/NNNN.eml with its envelope (and the port
    it came in on) in NNNN.json.
    Three servers that never finish, TLS from the start: HOST:2600 accepts
    connections and stays silent; HOST:2601 takes the whole message and never
    answers its end of data; HOST:2602 accepts the message and never answers
    the client's QUIT.
    Prints "READY" once listening; stops on SIGTERM or when its parent exits.

dump EML
    Prints the decoded message as JSON and writes each attachment beside it.
"""

import asyncio
import email
import email.policy
import json
import os
import signal
import socket
import ssl
import sys
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


class Store:
    def __init__(self, outdir):
        self.outdir = outdir
        self.count = 0
        self.lock = threading.Lock()

    async def handle_DATA(self, server, session, envelope):
        with self.lock:
            self.count += 1
            base = os.path.join(self.outdir, f"{self.count:04d}")
        with open(base + ".json.tmp", "w") as f:
            json.dump({"mail_from": envelope.mail_from, "rcpt_tos": envelope.rcpt_tos,
                       "tls": server.transport.get_extra_info("ssl_object") is not None,
                       "port": server.transport.get_extra_info("sockname")[1]}, f)
        with open(base + ".eml.tmp", "wb") as f:
            f.write(envelope.original_content)
        os.rename(base + ".json.tmp", base + ".json")
        os.rename(base + ".eml.tmp", base + ".eml")
        return "250 OK"


class Stall:
    """Takes the message, then never answers its end of data."""

    async def handle_DATA(self, server, session, envelope):
        await asyncio.sleep(3600)
        return "250 OK"


class StallAtQuit:
    """Accepts the message, then never answers the client's goodbye."""

    async def handle_DATA(self, server, session, envelope):
        return "250 OK"

    async def handle_QUIT(self, server, session, envelope):
        await asyncio.sleep(3600)
        return "221 Bye"


def silent_listener(listener, stop):
    """Accepts connections and never sends a byte on them."""
    listener.settimeout(0.5)
    held = []
    while not stop.is_set():
        try:
            connection, _ = listener.accept()
            held.append(connection)
        except socket.timeout:
            pass
    for connection in held:
        connection.close()
    listener.close()


def authenticator(user, password):
    def check(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and auth_data.login == user.encode()
              and auth_data.password == password.encode())
        return AuthResult(success=ok, handled=False)
    return check


def tls_context(cert, key):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    return context


def serve(outdir, cert, key, wrong_cert, wrong_key, host, plain_host, user, password):
    store = Store(outdir)
    auth = authenticator(user, password)
    good = tls_context(cert, key)
    controllers = [
        Controller(store, hostname=host, port=587, tls_context=good, require_starttls=True,
                   authenticator=auth, auth_require_tls=True),
        Controller(store, hostname=host, port=465, ssl_context=good, authenticator=auth,
                   auth_require_tls=False),
        Controller(store, hostname=host, port=25, ssl_context=good, authenticator=auth,
                   auth_require_tls=False),
        Controller(store, hostname=host, port=2525, ssl_context=good, authenticator=auth,
                   auth_require_tls=False),
        Controller(store, hostname=host, port=2465, ssl_context=tls_context(wrong_cert, wrong_key),
                   authenticator=auth, auth_require_tls=False),
        Controller(store, hostname=plain_host, port=587, authenticator=auth),
        Controller(Stall(), hostname=host, port=2601, ssl_context=good, authenticator=auth,
                   auth_require_tls=False),
        Controller(StallAtQuit(), hostname=host, port=2602, ssl_context=good, authenticator=auth,
                   auth_require_tls=False),
    ]
    for controller in controllers:
        controller.start()
    stop = threading.Event()
    silent = threading.Thread(target=silent_listener, args=(socket.create_server((host, 2600)), stop), daemon=True)
    silent.start()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    parent = os.getppid()
    print("READY", flush=True)
    # Stops when told to, when the test that started it is gone, or after ten minutes.
    for _ in range(600):
        if stop.wait(1) or os.getppid() != parent:
            break
    for controller in controllers:
        controller.stop()


def dump(path):
    with open(path, "rb") as f:
        message = email.message_from_binary_file(f, policy=email.policy.default)
    out = {
        "from": str(message["From"]),
        "to": str(message["To"]),
        "subject": str(message["Subject"]),
        "content_type": message.get_content_type(),
        "has_date": message["Date"] is not None,
        "has_message_id": message["Message-ID"] is not None,
        "body": None,
        "attachments": [],
    }
    if not message.is_multipart():
        out["body"] = message.get_content().replace("\r\n", "\n")
        out["charset"] = message.get_content_charset()
        out["transfer_encoding"] = message["Content-Transfer-Encoding"]
    for part in message.iter_parts():
        if part.get_content_disposition() == "attachment":
            name = part.get_filename()
            data = part.get_payload(decode=True)
            target = f"{path}.{len(out['attachments'])}.bin"
            with open(target, "wb") as f:
                f.write(data)
            out["attachments"].append({"filename": name, "content_type": part.get_content_type(),
                                       "file": target})
        elif part.get_content_type() == "text/plain":
            out["body"] = part.get_content().replace("\r\n", "\n")
            out["charset"] = part.get_content_charset()
    print(json.dumps(out))


if __name__ == "__main__":
    if sys.argv[1] == "serve":
        serve(*sys.argv[2:11])
    elif sys.argv[1] == "dump":
        dump(sys.argv[2])
