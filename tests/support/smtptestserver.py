#!/usr/bin/python3
"""A mail server for the tests: aiosmtpd on 127.0.0.1 that asks for STARTTLS
(or TLS from the first byte) and a sign-in, or stalls after its greeting.
Each mail it takes is written, as mail programs read it, to N.json in the
mail folder (written whole, then renamed). Prints "ready PORT" when it listens."""
import argparse
import asyncio
import email
import email.header
import email.policy
import json
import os
import socket
import ssl

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

parser = argparse.ArgumentParser()
parser.add_argument("--port", type=int, default=0)
parser.add_argument("--mails", required=True)
parser.add_argument("--cert")
parser.add_argument("--key")
parser.add_argument("--user", default="")
parser.add_argument("--password", default="")
parser.add_argument("--mode", choices=["starttls", "tls", "plain", "stall"], default="starttls")
args = parser.parse_args()


class Handler:
    def __init__(self):
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        message = email.message_from_bytes(envelope.content, policy=email.policy.default)
        body = message.get_body(preferencelist=("plain",))
        self.count += 1
        record = {
            "from": envelope.mail_from,
            "to": envelope.rcpt_tos,
            "user": session.auth_data.login.decode() if isinstance(session.auth_data, LoginPassword) else "",
            "tls": session.ssl is not None or server.transport.get_extra_info("ssl_object") is not None,
            "subject": str(message["Subject"]),
            "raw_subject": email.message_from_bytes(envelope.content)["Subject"],
            "date": str(message["Date"] or ""),
            "message_id": str(message["Message-ID"] or ""),
            "to_header": str(message["To"] or ""),
            "body": body.get_content() if body else "",
        }
        path = os.path.join(args.mails, "%d.json" % self.count)
        with open(path + ".tmp", "w", encoding="utf-8") as f:
            json.dump(record, f, ensure_ascii=False)
        os.replace(path + ".tmp", path)
        return "250 2.0.0 OK queued as %d" % self.count


def authenticate(server, session, envelope, mechanism, auth_data):
    ok = isinstance(auth_data, LoginPassword) and \
        auth_data.login.decode() == args.user and auth_data.password.decode() == args.password
    return AuthResult(success=ok, handled=False, auth_data=auth_data)


async def stall(reader, writer):
    writer.write(b"220 slow.example ESMTP\r\n")
    await writer.drain()
    while await reader.read(1024):
        pass  # never answers


async def main():
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(("127.0.0.1", args.port))
    sock.listen(16)
    loop = asyncio.get_running_loop()
    context = None
    if args.cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)
    handler = Handler()
    signin = dict(authenticator=authenticate, auth_required=bool(args.user), auth_require_tls=args.mode == "starttls")

    def factory():
        if args.mode == "starttls":
            return SMTP(handler, tls_context=context, require_starttls=True, **signin)
        return SMTP(handler, **signin)

    if args.mode == "stall":
        server = await asyncio.start_server(stall, sock=sock)
    else:
        server = await loop.create_server(factory, sock=sock, ssl=context if args.mode == "tls" else None)
    print("ready %d" % sock.getsockname()[1], flush=True)
    async with server:
        await server.serve_forever()


asyncio.run(main())
