"""A local SMTP server for the mail tests (aiosmtpd, 127.0.0.1 only).

  smtp_test_server.py --tls none|starttls|implicit [--cert C --key K] --log FILE

Prints "PORT <n>" once listening. Appends one JSON line to FILE for every
AUTH attempt ({"event": "auth", "login", "tls"}) and every accepted message
({"event": "mail", "mail_from", "rcpt_tos", "data", "tls", "login"}).
AUTH is advertised even without TLS, like a server whose STARTTLS offer was
stripped, so the tests see whether a client would send credentials in clear.
"""
import argparse
import asyncio
import json
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tls", default="none", choices=["none", "starttls", "implicit"])
    ap.add_argument("--cert")
    ap.add_argument("--key")
    ap.add_argument("--log", required=True)
    args = ap.parse_args()

    def record(entry):
        with open(args.log, "a") as f:
            f.write(json.dumps(entry) + "\n")

    def over_tls(server):
        return server.transport is not None and server.transport.get_extra_info("ssl_object") is not None

    def authenticator(server, session, envelope, mechanism, auth_data):
        login = auth_data.login.decode() if hasattr(auth_data, "login") else None
        password = auth_data.password.decode() if hasattr(auth_data, "password") else None
        record({"event": "auth", "login": login, "tls": over_tls(server)})
        if login == "mailer" and password == "s3cret":
            return AuthResult(success=True, auth_data=auth_data)
        return AuthResult(success=False, handled=False)

    class Handler:
        async def handle_DATA(self, server, session, envelope):
            login = None
            if session.authenticated and hasattr(session.auth_data, "login"):
                login = session.auth_data.login.decode()
            record({
                "event": "mail",
                "mail_from": envelope.mail_from,
                "rcpt_tos": envelope.rcpt_tos,
                "data": envelope.content.decode("utf-8", "replace"),
                "tls": over_tls(server),
                "login": login,
            })
            return "250 OK"

    ctx = None
    if args.tls != "none":
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(args.cert, args.key)

    def factory():
        return SMTP(
            Handler(),
            hostname="localhost",
            tls_context=ctx if args.tls == "starttls" else None,
            authenticator=authenticator,
            auth_require_tls=False,
        )

    async def serve():
        server = await asyncio.get_running_loop().create_server(
            factory, "127.0.0.1", 0, ssl=ctx if args.tls == "implicit" else None)
        print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
        await server.serve_forever()

    try:
        asyncio.run(serve())
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
