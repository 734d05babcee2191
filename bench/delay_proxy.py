#!/usr/bin/env python3
"""A loopback TCP proxy that delays every byte by half the round trip in each direction, so a
client behind it sees the given round-trip time to the target (TLS passes through untouched).
Order is kept; the delay is added to each chunk's arrival time, as a long link would.

Usage: delay_proxy.py TARGET_PORT RTT_MS   Prints "PORT N" once it listens; runs until killed.
Each accepted connection is counted on standard output as "connection N"."""
import asyncio
import sys

TARGET_HOST = "127.0.0.1"


async def pump(reader, writer, delay):
    loop = asyncio.get_running_loop()
    queue = asyncio.Queue()

    async def deliver():
        while (item := await queue.get()) is not None:
            due, data = item
            await asyncio.sleep(max(0.0, due - loop.time()))
            writer.write(data)
            await writer.drain()
        await asyncio.sleep(max(0.0, due_end[0] - loop.time()))
        writer.close()

    due_end = [0.0]
    sender = asyncio.create_task(deliver())
    try:
        while data := await reader.read(65536):
            queue.put_nowait((loop.time() + delay, data))
    except ConnectionError:
        pass
    due_end[0] = loop.time() + delay
    queue.put_nowait(None)
    try:
        await sender
    except ConnectionError:
        pass


async def main():
    target_port, rtt_ms = int(sys.argv[1]), float(sys.argv[2])
    one_way = rtt_ms / 2000.0
    count = 0

    async def handle(client_reader, client_writer):
        nonlocal count
        count += 1
        print(f"connection {count}", flush=True)
        # The connection's own handshake crosses the link too: one round trip before any byte.
        await asyncio.sleep(2 * one_way)
        try:
            server_reader, server_writer = await asyncio.open_connection(TARGET_HOST, target_port)
        except OSError:
            client_writer.close()
            return
        await asyncio.gather(pump(client_reader, server_writer, one_way),
                             pump(server_reader, client_writer, one_way))

    server = await asyncio.start_server(handle, "127.0.0.1", 0)
    print(f"PORT {server.sockets[0].getsockname()[1]}", flush=True)
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    asyncio.run(main())
