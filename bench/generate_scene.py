#!/usr/bin/env python3
"""Writes a large, real-looking POV-Ray scene for the conversion benchmark.

The scene is mostly a mesh2 object (vertex, normal and face lists, as exporters write them),
framed by what a hand-written scene holds: a header block comment, includes, #declare'd
textures, a #macro, CSG unions and differences, line comments and strings. The same seed
always gives the same bytes (CR LF line ends, ASCII). The frame around the mesh takes about
200 lines, so a scene never has fewer than about 300.

    generate_scene.py OUTPUT [--lines N] [--seed S] [--kind mesh|handwritten|vertices]

With --kind handwritten there is no mesh: the frame's kinds of lines (comments, strings,
keywords, CSG, short lines) repeat in the proportions of a hand-written scene. With --kind
vertices the file is one mesh2 alone, with N vertex lines of one vector each, as most
exporters write them, and a single face: a mesh to append to hand-written text.
"""

import argparse
import random

HEADER = """/*
 * Benchmark scene: a terrain mesh with a few buildings on it.
 * Generated; every run with the same seed writes the same file.
 */
#version 3.7;
#include "colors.inc"
#include "textures.inc"
#include "metals.inc"

global_settings { assumed_gamma 1.0 max_trace_level 8 }

camera {
  location <0, 12, -40>
  look_at <0, 2, 0>
  angle 45 // a fairly narrow lens
}

light_source { <30, 50, -30> color rgb <1, 0.95, 0.9> }
light_source { <-40, 30, -10> color rgb 0.4 shadowless }
sky_sphere {
  pigment { gradient y color_map { [0 color rgb <0.6, 0.7, 1>] [1 color rgb <0.1, 0.2, 0.6>] } }
}
"""


def fmt(value):
    return f"{value:.6f}".rstrip("0").rstrip(".") or "0"


def vec(rng, scale=10.0):
    return "<" + ", ".join(fmt(rng.uniform(-scale, scale)) for _ in range(3)) + ">"


def color(rng):
    return "<" + ", ".join(fmt(rng.random()) for _ in range(3)) + ">"


def textures(rng, count):
    lines = []
    for i in range(count):
        lines += [
            f'#declare T_Wall{i} = texture {{',
            f'  pigment {{ color rgb {color(rng)} }}',
            f'  normal {{ bumps {fmt(rng.uniform(0.1, 0.9))}'
            f' scale {fmt(rng.uniform(0.05, 0.5))} }}',
            f'  finish {{ diffuse 0.7 specular {fmt(rng.random())} roughness 0.02 }}',
            '}',
        ]
    return lines


MACRO = [
    "// Windowed block: a box with its windows cut out.",
    "#macro Building(Width, Height, Depth, Tex)",
    "  difference {",
    "    box { <-Width/2, 0, -Depth/2>, <Width/2, Height, Depth/2> }",
    "    #local Row = 0;",
    "    #while (Row < Height - 1)",
    "      box { <-Width/2 - 0.1, Row + 0.4, -0.3>, <Width/2 + 0.1, Row + 0.8, 0.3> }",
    "      #local Row = Row + 1;",
    "    #end",
    "    texture { Tex }",
    "  }",
    "#end",
]


def buildings(rng, count):
    lines = ["union {"]
    for i in range(count):
        lines += [
            f"  object {{ Building({fmt(rng.uniform(2, 6))}, {rng.randint(3, 30)},"
            f" {fmt(rng.uniform(2, 6))}, T_Wall{i % 8})",
            f"    translate {vec(rng, 30)} rotate y*{rng.randint(0, 359)} }}",
        ]
        if i % 5 == 0:
            lines += [
                "  difference { // a dome with an opening",
                f"    sphere {{ <0, 0, 0>, {fmt(rng.uniform(1, 3))} }}",
                f"    cylinder {{ <0, -1, 0>, <0, 4, 0>, {fmt(rng.uniform(0.2, 0.8))} }}",
                f'    texture {{ T_Wall{i % 8} }} translate {vec(rng, 30)}',
                "  }",
            ]
    lines.append('}')
    return lines


def mesh(rng, line_budget):
    # A quarter each for vertices and normals, half for faces, which is how exporters lay
    # out a closed mesh; three entries a line, with a comment now and then.
    per_line = 3
    vertex_lines = normal_lines = line_budget // 4
    face_lines = line_budget - vertex_lines - normal_lines - 12 - (vertex_lines + 999) // 1000
    vertices = vertex_lines * per_line
    lines = [
        "#declare Terrain = mesh2 {",
        "  vertex_vectors {",
        f"    {vertices},",
    ]
    for i in range(vertex_lines):
        if i % 1000 == 0:
            lines.append(f"    // vertices {i * per_line} and on")
        lines.append("    " + ", ".join(vec(rng, 50) for _ in range(per_line)) + ",")
    lines += ["  }", "  normal_vectors {", f"    {vertices},"]
    for _ in range(normal_lines):
        lines.append("    " + ", ".join(vec(rng, 1) for _ in range(per_line)) + ",")
    lines += ["  }", "  face_indices {", f"    {face_lines * per_line},"]
    for _ in range(face_lines):
        faces = (f"<{rng.randrange(vertices)},{rng.randrange(vertices)},{rng.randrange(vertices)}>"
                 for _ in range(per_line))
        lines.append("    " + ", ".join(faces) + ",")
    lines += ["  }", '  /* smooth shading needs the normals above */', "}"]
    return lines


def vertex_mesh(vertex_lines, seed):
    rng = random.Random(seed)
    lines = ["#declare Exported = mesh2 {", "  vertex_vectors {", f"    {vertex_lines},"]
    lines += ["    " + vec(rng, 50) + "," for _ in range(vertex_lines)]
    lines += ["  }", "  face_indices { 1, <0, 1, 2> }", "}"]
    return lines


def notes(rng, index):
    """A block of comments and strings, as people write them between the objects."""
    lines = [
        "/*",
        f" * Part {index}: the buildings of block {rng.randint(1, 99)}, seen from the street.",
        " * Heights are in storeys of one unit; textures come from the list above.",
        " */",
        f'#declare Name{index} = "block {index}";',
        f'#debug concat("placing ", Name{index}, "\\n")',
        f"#if (clock > {fmt(rng.random())}) // only in the later frames",
        f'  #include "block{index % 7}.inc"',
        "#else",
        f"  #declare Shift{index} = {vec(rng, 5)};",
        "#end",
        "",
    ]
    return lines


def handwritten(line_count, seed):
    rng = random.Random(seed)
    lines = HEADER.splitlines() + textures(rng, 8) + MACRO
    index = 0
    while len(lines) < line_count:
        lines += notes(rng, index) + buildings(rng, 10)
        index += 1
    return lines[:line_count]


def scene(line_count, seed):
    rng = random.Random(seed)
    head = HEADER.splitlines() + textures(rng, 8) + MACRO + buildings(rng, 40)
    tail = [
        "object { Terrain",
        "  texture { pigment { color rgb <0.3, 0.5, 0.2> } finish { diffuse 0.8 } }",
        "  scale 2 translate -y*3",
        "}",
        '#debug "scene parsed\\n"',
    ]
    body = mesh(rng, max(100, line_count - len(head) - len(tail)))
    return head + body + tail


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output")
    parser.add_argument("--lines", type=int, default=300000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--kind", choices=("mesh", "handwritten", "vertices"), default="mesh")
    args = parser.parse_args()
    make = {"mesh": scene, "handwritten": handwritten, "vertices": vertex_mesh}[args.kind]
    with open(args.output, "w", encoding="ascii", newline="\r\n") as out:
        for line in make(args.lines, args.seed):
            out.write(line + "\n")


if __name__ == "__main__":
    main()
