#!/usr/bin/env python3
"""Writes the small model, mesh and picture files the geometry tests read.

Run from this folder: python3 make_fixtures.py
"""
import struct
import zlib


def png(path, w, h, pixels, alpha=True):
    """pixels: list of rows of (r, g, b[, a]) tuples."""
    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b""
    for row in pixels:
        raw += b"\0" + b"".join(bytes(p) for p in row)
    ihdr = struct.pack(">IIBBBBB", w, h, 8, 6 if alpha else 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) +
                chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def roverude():
    lines = [
        "Mesh\t1\t1", "VERTICES",
        "0\t0\t0\t0",
        "1\t660\t0\t0\tAB\tCD\t50",
        "2\t660\t0\t660",
        "3\t0\t0\t660",
        "EDGES",
        "0\t1", "1\t2", "2\t0", "2\t3", "3\t0",
        "MATERIAL\t0\t0\t0\t1\t0\t0\t0\t0\t0\t0\t1\t1\t1\t0",
        "0\t1\t2",
        "UVS",
        "0\t0\t0", "1\t1\t0", "2\t1\t1",
        "MATERIAL wood\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t1\t1\t1\t1",
        "0\t2\t3",
        "END",
        "KVE_TEXTURES",
        "0\t0,0\t0,0\t0,0\tts",
        "1\t0,0\t0,0\t0,0\t--i",
        "FILES",
        "1\ttex.png",
        "END",
    ]
    with open("level.msh", "wb") as f:
        f.write(("\r".join(lines) + "\r").encode())


def ridevuda():
    lines = [
        "Ridevuda", "VERTICES\t3",
        "0\t0\t0\t", "660\t0\t0\t", "0\t660\t0\t",
        "TRIANGLES\t1",
        "0\t1\t2\t2",
        "0\t0.25\t1\t0.25\t0\t1",
    ]
    with open("boat.coa", "wb") as f:
        f.write(("\r".join(lines) + "\r").encode())


def obj():
    with open("cube.obj", "w") as f:
        f.write("# two faces\nmtllib cube.mtl\n"
                "v 0 0 0\nv 660 0 0\nv 660 660 0\nv 0 660 0\nv 0 0 660\n"
                "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 0.25\n"
                "usemtl skin\nf 1/1/ 2/2/ 3/3/ 4/4/\n"
                "usemtl none\nf 1/1 2/2 5/4\n")
    with open("cube.mtl", "w") as f:
        f.write("newmtl skin\nmap_Kd ./tex.png\nnewmtl other\n")


def chunk3ds(cid, payload):
    return struct.pack("<HI", cid, 6 + len(payload)) + payload


def three_ds():
    mat = chunk3ds(0xAFFF, chunk3ds(0xA000, b"Mat\0") +
                   chunk3ds(0xA200, chunk3ds(0xA300, b"tex.png\0")))
    verts = struct.pack("<H", 3) + struct.pack("<9f", 0, 0, 0, 660, 0, 0, 0, 660, 0)
    uvs = struct.pack("<H", 3) + struct.pack("<6f", 0, 0, 1, 0, 0, 0.25)
    facemat = chunk3ds(0x4130, b"Mat\0" + struct.pack("<HH", 1, 0))
    faces = chunk3ds(0x4120, struct.pack("<H", 1) + struct.pack("<4H", 0, 1, 2, 0) + facemat)
    mesh = chunk3ds(0x4100, chunk3ds(0x4110, verts) + chunk3ds(0x4140, uvs) + faces)
    obj = chunk3ds(0x4000, b"Tri\0" + mesh)
    editor = chunk3ds(0x3D3D, mat + obj)
    data = chunk3ds(0x4D4D, chunk3ds(0x0002, struct.pack("<I", 3)) + editor)
    with open("tri.3ds", "wb") as f:
        f.write(data)


def iff(cid, payload):
    pad = b"\0" if len(payload) % 2 else b""
    return cid + struct.pack(">I", len(payload)) + payload + pad


def sub(cid, payload):
    pad = b"\0" if len(payload) % 2 else b""
    return cid + struct.pack(">H", len(payload)) + payload + pad


def name(s):
    b = s.encode() + b"\0"
    return b + (b"\0" if len(b) % 2 else b"")


def lwo2():
    pnts = iff(b"PNTS", struct.pack(">12f", 0, 0, 0, 660, 0, 0, 660, 660, 0, 0, 660, 0))
    pols = iff(b"POLS", b"FACE" + struct.pack(">5H", 4, 0, 1, 2, 3) + struct.pack(">4H", 3, 0, 2, 3))
    tags = iff(b"TAGS", name("Plain") + name("Skin"))
    ptag = iff(b"PTAG", b"SURF" + struct.pack(">HHHH", 0, 1, 1, 0))
    vmap = iff(b"VMAP", b"TXUV" + struct.pack(">H", 2) + name("UVMap") +
               b"".join(struct.pack(">Hff", i, u, v) for i, u, v in
                        [(0, 0, 0), (1, 1, 0), (2, 1, 1), (3, 0, 0.25)]))
    clip = iff(b"CLIP", struct.pack(">I", 1) + sub(b"STIL", name("C:\\images\\tex.png")))
    blok = sub(b"BLOK", sub(b"IMAP", name("\x80") + sub(b"CHAN", b"COLR")) +
               sub(b"TMAP", sub(b"CNTR", struct.pack(">3fH", 0, 0, 0, 0)) +
                   sub(b"SIZE", struct.pack(">3fH", 1, 1, 1, 0))) +
               sub(b"PROJ", struct.pack(">H", 5)) + sub(b"AXIS", struct.pack(">H", 2)) +
               sub(b"IMAG", struct.pack(">H", 1)) + sub(b"VMAP", name("UVMap")))
    skin = iff(b"SURF", name("Skin") + b"\0\0" + blok)
    plain_blok = sub(b"BLOK", sub(b"TMAP", sub(b"CNTR", struct.pack(">3fH", 330, 330, 0, 0)) +
                                  sub(b"SIZE", struct.pack(">3fH", 660, 660, 660, 0))) +
                     sub(b"PROJ", struct.pack(">H", 0)) + sub(b"AXIS", struct.pack(">H", 2)) +
                     sub(b"IMAG", struct.pack(">H", 1)))
    plain = iff(b"SURF", name("Plain") + b"\0\0" + plain_blok)
    body = b"LWO2" + tags + pnts + pols + ptag + vmap + clip + plain + skin
    with open("quad.lwo", "wb") as f:
        f.write(b"FORM" + struct.pack(">I", len(body)) + body)


def lwob():
    pnts = iff(b"PNTS", struct.pack(">9f", 0, 0, 0, 660, 0, 0, 0, 660, 0))
    pols = iff(b"POLS", struct.pack(">5H", 3, 0, 1, 2, 1) + struct.pack(">7H", 5, 0, 1, 2, 0, 1, 1))
    body = b"LWOB" + pnts + pols
    with open("old.lwo", "wb") as f:
        f.write(b"FORM" + struct.pack(">I", len(body)) + body)


def pictures():
    png("tex.png", 2, 2, [[(255, 0, 0, 255), (0, 255, 0, 128)], [(0, 0, 255, 255), (255, 255, 255, 0)]])
    png("boat.coa2.png", 1, 1, [[(10, 20, 30, 255)]])
    png("rgb.png", 1, 1, [[(30, 60, 90)]], alpha=False)
    png("floor.png", 2, 2, [[(200, 40, 90, 255)] * 2] * 2)


if __name__ == "__main__":
    roverude()
    ridevuda()
    obj()
    three_ds()
    lwo2()
    lwob()
    pictures()
