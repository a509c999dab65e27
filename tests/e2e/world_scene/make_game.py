#!/usr/bin/env python3
"""Writes the model, mesh and picture files of the scene game.

Run from this folder: python3 make_game.py
"""
import struct
import zlib


def png(path, w, h, pixel):
    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(w)) for y in range(h))
    ihdr = struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) +
                chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def cube(path, shader_lines):
    """A cube one unit wide standing on its origin, one material."""
    s = 330
    verts = [(-s, 0, -s), (s, 0, -s), (s, 2 * s, -s), (-s, 2 * s, -s),
             (-s, 0, s), (s, 0, s), (s, 2 * s, s), (-s, 2 * s, s)]
    quads = [(4, 5, 6, 7), (1, 0, 3, 2), (5, 1, 2, 6), (0, 4, 7, 3), (7, 6, 2, 3), (0, 1, 5, 4)]
    tris = []
    for a, b, c, d in quads:
        tris.append(f"{a},{b},{c},0,0,1,0,1,1")
        tris.append(f"{a},{c},{d},0,0,1,1,0,1")
    lines = ["Korvane Mdl", "0", "#Author: ", "#Date: ", "#Notes: ", "#PNG: 0", "",
             "#Bones:", "0",
             "#Vertices:", str(len(verts))] + [f"{x},{y},{z},0" for x, y, z in verts] + [
             "#Edges:", "0",
             "#Materials:", "1", "skin", str(len(shader_lines))] + shader_lines + [
             str(len(tris))] + tris + ["#Animations:", "0"]
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def floor(path):
    """A square Roverude floor 20 units wide at height 0, facing up."""
    e = 6600
    lines = ["Mesh\t1\t1", "VERTICES",
             f"0\t{-e}\t0\t{-e}", f"1\t{-e}\t0\t{e}", f"2\t{e}\t0\t{e}", f"3\t{e}\t0\t{-e}",
             "EDGES", "0\t1", "1\t2", "2\t0", "2\t3", "3\t0",
             "MATERIAL\t0\t0\t0\t1\t0\t0\t0\t0\t0\t0\t1\t1\t1\t0",
             "0\t1\t2", "0\t2\t3",
             "UVS", "0\t0\t0", "1\t0\t8", "2\t8\t8", "3\t8\t0",
             "END",
             "FILES", "0\tchecker.png", "END"]
    with open(path, "wb") as f:
        f.write(("\r".join(lines) + "\r").encode())


if __name__ == "__main__":
    png("game/checker.png", 8, 8,
        lambda x, y: (240, 240, 40) if (x // 4 + y // 4) % 2 else (40, 40, 240))
    cube("game/Models/cube.wtf", [])
    cube("game/Models/box.wtf", ["texture="])
    floor("game/arena/floor.msh")
