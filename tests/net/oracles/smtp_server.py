#!/usr/bin/python3
"""A mail server for the mail tests (aiosmtpd) on a free port of 127.0.0.1, printed as the first
line. Each message it takes is written to FOLDER/N.eml: "MAIL FROM: ...", one "RCPT TO: ..."
line per recipient, an empty line, then the message's bytes as they arrived."""
import asyncio
import os
import sys

from aiosmtpd.smtp import SMTP


class Keeper:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        head = "MAIL FROM: %s\r\n" % envelope.mail_from
        head += "".join("RCPT TO: %s\r\n" % r for r in envelope.rcpt_tos)
        path = os.path.join(self.folder, "%d.eml" % self.count)
        with open(path + ".tmp", "wb") as f:
            f.write(head.encode() + b"\r\n" + envelope.original_content)
        os.rename(path + ".tmp", path)
        return "250 OK"


async def main(folder):
    loop = asyncio.get_running_loop()
    keeper = Keeper(folder)
    server = await loop.create_server(lambda: SMTP(keeper, decode_data=False), "127.0.0.1", 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    await server.serve_forever()


if __name__ == "__main__":
    asyncio.run(main(sys.argv[1]))
