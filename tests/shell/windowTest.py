#!/usr/bin/env python3
"""The real program in a window under Xvfb, played as a person and a tracker would: the logo
is centred, a TUIO cursor sent from here (another process) shows as a disc at its place, broken
datagrams change nothing, a touch release and a click leave the title, releasing 'r' brings it
back, Escape ends the program.

Usage: windowTest.py KITCHEN_EXECUTABLE LOGO_PNG CORPUS_DIR OUTPUT_DIR
It starts an X server of its own. Screenshots of each step are written as PNG files into
OUTPUT_DIR."""
import os
import random
import socket
import struct
import subprocess
import sys
import time
import zlib

TUIO = ("127.0.0.1", 3333)
WINDOW = (1024, 768)


# ---- OSC bytes, made by hand -------------------------------------------------------------
def osc_string(s):
    b = s.encode()
    return b + b"\0" * (4 - len(b) % 4)


def osc_message(address, *args):
    tags, data = ",", b""
    for a in args:
        if isinstance(a, int):
            tags, data = tags + "i", data + struct.pack(">i", a)
        elif isinstance(a, float):
            tags, data = tags + "f", data + struct.pack(">f", a)
        else:
            tags, data = tags + "s", data + osc_string(a)
    return osc_string(address) + osc_string(tags) + data


def tuio_frame(alive, cursors, fseq):
    elements = [osc_message("/tuio/2Dcur", "alive", *alive)]
    elements += [osc_message("/tuio/2Dcur", "set", i, x, y, 0.0, 0.0, 0.0) for i, x, y in cursors]
    elements.append(osc_message("/tuio/2Dcur", "fseq", fseq))
    out = b"#bundle\0" + struct.pack(">Q", 1)
    for e in elements:
        out += struct.pack(">i", len(e)) + e
    return out


# ---- pictures: XWD in, PNG in and out -----------------------------------------------------
class Picture:
    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb  # rgb: bytes, 3 per pixel, top row first

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]

    def crop(self, x0, y0, w, h):
        rows = [self.rgb[((y0 + y) * self.width + x0) * 3:((y0 + y) * self.width + x0 + w) * 3] for y in range(h)]
        return Picture(w, h, b"".join(rows))

    def save_png(self, path):
        raw = b"".join(b"\0" + self.rgb[y * self.width * 3:(y + 1) * self.width * 3] for y in range(self.height))

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
                    + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def read_png_rgba(path):
    """An 8-bit RGBA, non-interlaced PNG, as the logo tool writes it."""
    data = open(path, "rb").read()
    at, idat, width = 8, b"", 0
    while at < len(data):
        n, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + n]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert (depth, colour, interlace) == (8, 6, 0), "the logo is 8-bit RGBA, not interlaced"
        elif kind == b"IDAT":
            idat += body
        at += 12 + n
    raw, stride, bpp = zlib.decompress(idat), width * 4, 4
    out, prev = bytearray(), bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        out += line
        prev = line
    return width, height, bytes(out)


def grab_screen():
    """The whole X screen through xwd, decoded (ZPixmap, 24 or 32 bits per pixel)."""
    data = subprocess.run(["xwd", "-root", "-silent"], check=True, capture_output=True).stdout
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    masks, ncolors = fields[14:17], fields[19]
    pixels = data[header_size + ncolors * 12:]
    step, order = bits_per_pixel // 8, "little" if byte_order == 0 else "big"
    rgb = bytearray(width * height * 3)
    if (bits_per_pixel, byte_order, masks, bytes_per_line) == (32, 0, (0xFF0000, 0xFF00, 0xFF), width * 4):
        # Xvfb's usual layout, B G R x per pixel: a byte shuffle instead of a loop.
        body = pixels[:width * height * 4]
        rgb[0::3], rgb[1::3], rgb[2::3] = body[2::4], body[1::4], body[0::4]
        return Picture(width, height, bytes(rgb))
    shifts = [(m & -m).bit_length() - 1 for m in masks]
    for y in range(height):
        row = pixels[y * bytes_per_line:y * bytes_per_line + width * step]
        for x in range(width):
            v = int.from_bytes(row[x * step:(x + 1) * step], order)
            for k in range(3):
                rgb[(y * width + x) * 3 + k] = (v & masks[k]) >> shifts[k]
    return Picture(width, height, bytes(rgb))


# ---- the X server ---------------------------------------------------------------------------
def start_xvfb(log_path):
    """An Xvfb that takes the first free display itself and names it on a pipe once it accepts
    clients; DISPLAY is set to it. A server picked by a look at the lock files beforehand can
    lose its display to another one starting at that moment; a server that loses the race
    here exits, so a few tries."""
    for _ in range(3):
        read_end, write_end = os.pipe()
        server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                                   "-nolisten", "tcp"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                                  stderr=open(log_path, "a"))
        os.close(write_end)
        with os.fdopen(read_end, "rb") as named:
            number = named.readline().strip()
        if number:
            os.environ["DISPLAY"] = ":" + number.decode()
            return server
        server.wait()
    raise AssertionError("Xvfb did not start: " + open(log_path).read()[-2000:])


# ---- the program --------------------------------------------------------------------------
class Program:
    def __init__(self, executable, out_dir):
        env = dict(os.environ, KITCHEN_AUDIO_OUTPUT="null")
        self.log_path = os.path.join(out_dir, "kitchen.log")
        self.log = open(self.log_path, "w")
        self.process = subprocess.Popen([executable], stdout=self.log, stderr=subprocess.STDOUT, env=env)
        self.origin = self.find_window()

    def find_window(self):
        deadline = time.time() + 30
        while time.time() < deadline:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^kitchen$"],
                                   capture_output=True, text=True).stdout.split()
            if found:
                # Without a window manager GLUT's window may stand a pixel off the screen.
                subprocess.run(["xdotool", "windowmove", "--sync", found[0], "16", "16"], check=True)
                info = subprocess.run(["xwininfo", "-id", found[0]], capture_output=True, text=True,
                                      check=True).stdout
                g = {k.strip(): v.strip() for k, v in (line.split(":", 1) for line in info.splitlines() if ":" in line)}
                origin = int(g["Absolute upper-left X"]), int(g["Absolute upper-left Y"])
                assert (int(g["Width"]), int(g["Height"])) == WINDOW, info
                assert origin == (16, 16), info
                return origin
            if self.process.poll() is not None:
                raise AssertionError("the program ended before its window showed")
            time.sleep(0.2)
        raise AssertionError("no window named kitchen within 30 s")

    def window(self):
        return grab_screen().crop(self.origin[0], self.origin[1], *WINDOW)

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], check=True)

    def click(self, x, y):
        self.xdotool("mousemove", str(self.origin[0] + x), str(self.origin[1] + y), "click", "1")


# ---- what the window shows ----------------------------------------------------------------
class Logo:
    def __init__(self, path):
        self.width, self.height, rgba = read_png_rgba(path)
        # On the black background, alpha blended; only a grid of points, to stay quick.
        self.points = []
        for y in range(0, self.height, 3):
            for x in range(0, self.width, 3):
                i = (y * self.width + x) * 4
                a = rgba[i + 3] / 255
                self.points.append((x, y, tuple(round(rgba[i + k] * a) for k in range(3))))

    def difference(self, picture, left, top):
        total = 0
        for x, y, want in self.points:
            got = picture.at(left + x, top + y)
            total += sum(abs(got[k] - want[k]) for k in range(3))
        return total / (3 * len(self.points))

    def best_place(self, picture):
        """The placement near the centre that matches best, and how well (mean channel error)."""
        left, top = WINDOW[0] // 2 - self.width // 2, WINDOW[1] // 2 - self.height // 2
        scores = {(dx, dy): self.difference(picture, left + dx, top + dy) for dx in range(-3, 4) for dy in range(-3, 4)}
        place = min(scores, key=scores.get)
        return (left + place[0], top + place[1]), scores[place]


def lit_box(picture, x0, y0, size):
    """The box of pixels that are not black around a point, and their colours."""
    xs, ys, colours = [], [], []
    for y in range(y0 - size, y0 + size):
        for x in range(x0 - size, x0 + size):
            c = picture.at(x, y)
            if max(c) > 4:
                xs.append(x)
                ys.append(y)
                colours.append(c)
    return (min(xs), min(ys), max(xs), max(ys)) if xs else None, colours


def wait_for(what, check, seconds=10):
    deadline = time.time() + seconds
    while True:
        result = check()
        if result or time.time() > deadline:
            if not result:
                raise AssertionError("timed out waiting for " + what)
            return result
        time.sleep(0.1)


def port_free(port):
    probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        probe.bind(("0.0.0.0", port))
        return True
    except OSError:
        return False
    finally:
        probe.close()


def main():
    executable, logo_path, corpus_dir, out_dir = sys.argv[1:5]
    os.makedirs(out_dir, exist_ok=True)
    logo = Logo(logo_path)
    expected_place = (float(WINDOW[0] // 2) - 0.5 * logo.width, float(WINDOW[1] // 2) - 0.5 * logo.height)
    # Another run of the program (a test of another build, say) may hold the TUIO port a while.
    wait_for("UDP port 3333 to be free", lambda: port_free(TUIO[1]), seconds=120)
    xvfb = start_xvfb(os.path.join(out_dir, "xvfb.log"))
    try:
        return play(executable, logo, expected_place, corpus_dir, out_dir)
    finally:
        xvfb.terminate()
        xvfb.wait()


def play(executable, logo, expected_place, corpus_dir, out_dir):
    program = Program(executable, out_dir)
    tracker = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    passed = []

    def step(name, picture=None):
        if picture:
            picture.save_png(os.path.join(out_dir, "%02d-%s.png" % (len(passed) + 1, name)))
        passed.append(name)
        print("ok", len(passed), "-", name, flush=True)

    def title_shown():
        shot = program.window()
        place, error = logo.best_place(shot)
        return (shot, place) if error < 8 else None

    def title_gone():
        shot = program.window()
        _, error = logo.best_place(shot)
        return shot if error > 20 else None

    try:
        shot, place = wait_for("the title logo", title_shown)
        assert place == expected_place, "logo at %s, not at %s" % (place, expected_place)
        step("logo-centred", shot)

        # Whatever arrives on the port, the program goes on: the broken seeds of the fuzz
        # corpus and those of other OSC traffic (the cursor seeds would touch), random bytes,
        # and a datagram far over 4 KiB.
        rng = random.Random(3333)
        for name in sorted(os.listdir(corpus_dir)):
            data = open(os.path.join(corpus_dir, name), "rb").read()
            if name.startswith("broken-") or b"/tuio/2Dcur" not in data:
                tracker.sendto(data, TUIO)
        for _ in range(300):
            tracker.sendto(bytes(rng.randrange(256) for _ in range(rng.randrange(1, 200))), TUIO)
        tracker.sendto(osc_message("/noise", *range(12000)), TUIO)

        # A cursor at (0.125, 0.85): a disc of 20 pixels radius around pixel (128, 652).
        tracker.sendto(tuio_frame([7], [(7, 0.125, 0.85)], 2), TUIO)

        def disc_shown():
            shot = program.window()
            box, colours = lit_box(shot, 128, 652, 40)
            return (shot, box, colours) if box and len(colours) > 1000 else None

        if "unable to bind udp socket" in open(program.log_path).read():
            raise AssertionError("port 3333 was taken by another program: the cursor went there")
        shot, box, colours = wait_for("the cursor's disc", disc_shown)
        centre = ((box[0] + box[2] + 1) / 2, (box[1] + box[3] + 1) / 2)
        assert abs(centre[0] - 128.5) <= 1.5 and abs(centre[1] - 652.5) <= 1.5, "disc centred at %s" % (centre,)
        assert 37 <= box[2] - box[0] + 1 <= 42 and 37 <= box[3] - box[1] + 1 <= 42, "disc box %s" % (box,)
        inner = shot.at(128, 652)
        assert all(max(abs(shot.at(128 + dx, 652 + dy)[k] - inner[k]) for k in range(3)) <= 2
                   for dx in range(-12, 13) for dy in range(-12, 13)), "the disc is not of one colour"
        assert logo.best_place(shot)[1] < 8, "the title went away with a touch going down"
        step("tuio-disc", shot.crop(48, 572, 160, 160))

        # The cursor lifts: its release leaves the title, and the disc goes.
        tracker.sendto(tuio_frame([], [], 3), TUIO)
        shot = wait_for("the title to go on a touch release", title_gone)
        assert lit_box(shot, 128, 652, 25)[0] is None or shot.at(128, 652) != inner, "the disc stayed"
        step("touch-release-leaves-title", shot)

        program.xdotool("key", "r")
        step("r-brings-title-back", wait_for("the title after r", title_shown)[0])

        program.click(900, 120)
        step("click-leaves-title", wait_for("the title to go on a click", title_gone))

        program.xdotool("key", "r")
        shot, place = wait_for("the title after r", title_shown)
        assert place == expected_place
        step("r-again", shot)

        program.xdotool("key", "Escape")
        status = program.process.wait(timeout=15)
        assert status == 0, "exit status %d" % status
        step("escape-ends")
    except Exception as e:
        print("FAILED after %d steps: %s" % (len(passed), e), flush=True)
        print(open(program.log_path).read()[-3000:], flush=True)
        if program.process.poll() is None:
            program.process.kill()
        print("%d passed, 1 failed" % len(passed))
        return 1
    print("%d passed, 0 failed" % len(passed))
    return 0


if __name__ == "__main__":
    sys.exit(main())
