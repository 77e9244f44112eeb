#!/usr/bin/env python3
"""Lays layout test trees out in a browser and records its rectangles.

Each case is a tree of layout nodes described in the layout engine's own terms. The script
writes every case as a page of nested boxes styled with the flexbox and grid rules that the
engine's kinds correspond to, loads all pages in one headless Chromium run, reads each node's
rectangle back and writes the cases with the browser's rectangles to a JSON file that the
layout tests read.

Leaf content is `count` boxes of w x h that wrap like words: in the page a wrapping flex box
of fixed boxes, in the tests the same rule in the measuring callback.

Regenerating needs Debian's chromium package, installed by hand:
    apt-get install chromium
    python3 tools/layout_oracle/layout_oracle.py
"""

import html
import json
import os
import random
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
OUT = os.path.join(ROOT, "toolkit", "tovu_ui", "tests", "data", "layout_oracle.json")
SEED = 20261213
RANDOM_CASES = 300

KINDS = ["Row", "Column", "Stack", "Grid"]
ALIGN = {"Start": "start", "Center": "center", "End": "end", "Stretch": "stretch"}
FLEX_ALIGN = {"Start": "flex-start", "Center": "center", "End": "flex-end", "Stretch": "stretch"}
DISTRIBUTE = {"Start": "flex-start", "Center": "center", "End": "flex-end",
              "SpaceBetween": "space-between", "SpaceAround": "space-around",
              "SpaceEvenly": "space-evenly"}
GRID_DISTRIBUTE = dict(DISTRIBUTE, Start="start", End="end")


def node(parent, **fields):
    n = {"parent": parent, "kind": "Column", "width": ["Auto", 0], "height": ["Auto", 0],
         "align_items": "Start", "justify_items": "Start", "justify_content": "Start",
         "align_content": "Start"}
    n.update(fields)
    return n


# [SECTION] from a node to CSS

def px(v):
    return f"{v:g}px"


def track_css(size):
    kind, v = size
    return {"Fixed": px(v), "Auto": "auto", "Fraction": f"{v:g}fr", "Percent": f"{v:g}%"}[kind]


def edges(name, e):
    return f"{name}:{px(e[0])} {px(e[1])} {px(e[2])} {px(e[3])};" if e else ""


def style_of(nodes, i):
    n = nodes[i]
    parent = nodes[n["parent"]] if n["parent"] >= 0 else None
    css = ["box-sizing:border-box;", "min-width:auto;", "min-height:auto;"]
    if parent is None:
        m = n.get("margin", [0, 0, 0, 0])
        css.append(f"position:absolute;left:{px(m[3])};top:{px(m[0])};")
    else:
        css.append(edges("margin", n.get("margin")))
    css.append(edges("padding", n.get("inset")))
    for key in ("min_width", "max_width", "min_height", "max_height"):
        if key in n:
            css.append(f"{key.replace('_', '-')}:{px(n[key])};")
    if n.get("overflow") == "Clip":
        css.append("overflow:hidden;")
    elif n.get("overflow") == "Scroll":
        css.append("overflow:scroll;scrollbar-width:none;")

    # Own container rules.
    if "words" in n:
        css.append("display:flex;flex-wrap:wrap;align-content:flex-start;align-items:flex-start;")
    elif n["kind"] in ("Row", "Column"):
        row = n["kind"] == "Row"
        css.append(f"display:flex;flex-direction:{'row' if row else 'column'};")
        css.append(f"flex-wrap:{'wrap' if n.get('wrap') else 'nowrap'};")
        main_gap, cross_gap = n.get("gap", 0), n.get("line_gap", 0)
        css.append(f"column-gap:{px(main_gap if row else cross_gap)};")
        css.append(f"row-gap:{px(cross_gap if row else main_gap)};")
        css.append(f"justify-content:{DISTRIBUTE[n['justify_content']]};")
        css.append(f"align-content:{DISTRIBUTE[n['align_content']]};")
        css.append(f"align-items:{FLEX_ALIGN[n['align_items']]};")
    elif n["kind"] == "Grid":
        t = n.get("tracks", {})
        css.append("display:grid;")
        cols = " ".join(track_css(s) for s in t.get("columns", []))
        rows = " ".join(track_css(s) for s in t.get("rows", []))
        if cols:
            css.append(f"grid-template-columns:{cols};")
        if rows:
            css.append(f"grid-template-rows:{rows};")
        css.append(f"grid-auto-columns:{track_css(t.get('implicit_column', ['Auto', 0]))};")
        css.append(f"grid-auto-rows:{track_css(t.get('implicit_row', ['Auto', 0]))};")
        flow = "column" if n.get("grid_flow") == "Columns" else "row"
        css.append(f"grid-auto-flow:{flow};")
        css.append(f"column-gap:{px(n.get('gap', 0))};row-gap:{px(n.get('line_gap', 0))};")
        css.append(f"justify-content:{GRID_DISTRIBUTE[n['justify_content']]};")
        css.append(f"align-content:{GRID_DISTRIBUTE[n['align_content']]};")
        css.append(f"justify-items:{ALIGN[n['justify_items']]};")
        css.append(f"align-items:{ALIGN[n['align_items']]};")

    # Sizes, as an item of the parent.
    if n.get("absolute"):
        fx, fy = ANCHORS[n.get("anchor", "TopLeft")]
        ox, oy = n.get("offset", [0, 0])
        w, h = n["width"][1], n["height"][1]
        css.append("position:absolute;")
        css.append(f"left:calc((100% - {px(w)}) * {fx} + {px(ox)});")
        css.append(f"top:calc((100% - {px(h)}) * {fy} + {px(oy)});")
        css.append(f"width:{px(w)};height:{px(h)};")
        return "".join(css)
    if parent is None:
        css.append(f"width:{px(n['width'][1])};height:{px(n['height'][1])};")
        return "".join(css)
    if parent["kind"] in ("Row", "Column"):
        main = "width" if parent["kind"] == "Row" else "height"
        cross = "height" if main == "width" else "width"
        kind, v = n[main]
        css.append({"Fixed": f"flex:0 0 {px(v)};{main}:{px(v)};",
                    "Auto": "flex:0 1 auto;", "Fraction": f"flex:{v:g} 1 0px;",
                    "Percent": f"flex:0 0 {v:g}%;{main}:{v:g}%;"}[kind])
        # Rigid sizes are rigid: no content-based minimum may raise them.
        if kind in ("Fixed", "Percent") and f"min_{main}" not in n:
            css.append(f"min-{main}:0;")
        css.append(cross_css(cross, n[cross]))
        if "align_self" in n:
            css.append(f"align-self:{FLEX_ALIGN[n['align_self']]};")
    elif parent["kind"] == "Grid":
        gi = n.get("grid_item", {})
        cs, rs = max(gi.get("column_span", 0), 1), max(gi.get("row_span", 0), 1)
        c = f"{gi['column'] + 1} / span {cs}" if "column" in gi else f"span {cs}"
        r = f"{gi['row'] + 1} / span {rs}" if "row" in gi else f"span {rs}"
        css.append(f"grid-column:{c};grid-row:{r};")
        css.append(cross_css("width", n["width"]) + cross_css("height", n["height"]))
        if "justify_self" in n:
            css.append(f"justify-self:{ALIGN[n['justify_self']]};")
        if "align_self" in n:
            css.append(f"align-self:{ALIGN[n['align_self']]};")
    return "".join(css)


def cross_css(prop, size):
    kind, v = size
    if kind == "Fixed":
        return f"{prop}:{px(v)};"
    if kind == "Percent":
        return f"{prop}:{v:g}%;"
    return ""


ANCHORS = {"TopLeft": (0, 0), "Top": (0.5, 0), "TopRight": (1, 0), "Left": (0, 0.5),
           "Center": (0.5, 0.5), "Right": (1, 0.5), "BottomLeft": (0, 1), "Bottom": (0.5, 1),
           "BottomRight": (1, 1)}


def page(case):
    nodes = case["nodes"]
    children = {i: [] for i in range(len(nodes))}
    for i, n in enumerate(nodes):
        if n["parent"] >= 0:
            children[n["parent"]].append(i)

    def emit(i):
        n = nodes[i]
        inner = "".join(emit(c) for c in children[i])
        if "words" in n:
            k, w, h = n["words"]
            inner = f'<b style="flex:0 0 auto;width:{px(w)};height:{px(h)}"></b>' * k
        pos = "position:relative;" if any(nodes[c].get("absolute") for c in children[i]) else ""
        style = style_of(nodes, i)
        if pos and "position:absolute" not in style:
            style = pos + style
        return f'<div id="n{i}" style="{html.escape(style)}">{inner}</div>'

    return ("<!doctype html><html><head><style>html,body{margin:0}b{display:block}</style>"
            f"</head><body>{emit(0)}</body></html>")


# [SECTION] cases

def hand_cases():
    cases = []

    def case(name, nodes, viewport=(800, 600)):
        cases.append({"name": name, "viewport": list(viewport), "nodes": nodes})

    fixed = lambda v: ["Fixed", v]
    auto = ["Auto", 0]
    case("shrink by room above the minimum", [
        node(-1, kind="Row", width=fixed(200), height=fixed(50)),
        node(0, words=[10, 15, 10]), node(0, words=[2, 75, 10])])
    case("weights below one take all the free space", [
        node(-1, kind="Row", width=fixed(300), height=fixed(50)),
        node(0, width=["Fraction", 0.5], height=fixed(10))])
    case("wrapped lines do not stretch their items", [
        node(-1, kind="Row", wrap=True, width=fixed(100), height=fixed(100),
             align_items="Stretch"),
        node(0, words=[1, 40, 10]), node(0, words=[1, 40, 30]), node(0, words=[1, 60, 10])])
    case("a wrapping row with one line uses its inner height", [
        node(-1, kind="Row", wrap=True, width=fixed(300), height=fixed(100), align_items="Center"),
        node(0, width=fixed(50), height=fixed(20))])
    case("a scrolling row does not shrink its children", [
        node(-1, kind="Row", width=fixed(100), height=fixed(40), overflow="Scroll"),
        node(0, words=[8, 10, 10]), node(0, words=[8, 10, 10])])
    case("auto tracks short of space", [
        node(-1, kind="Grid", width=fixed(100), height=fixed(100),
             tracks={"columns": [auto, auto]}),
        node(0, words=[6, 10, 10]), node(0, words=[2, 40, 10])])
    case("a grid child with only a column is auto-placed", [
        node(-1, kind="Grid", width=fixed(300), height=fixed(100),
             tracks={"columns": [fixed(100), fixed(100), fixed(100)]}),
        node(0, width=fixed(20), height=fixed(20), grid_item={"column": 2})])
    case("cells past the columns are pulled in", [
        node(-1, kind="Grid", width=fixed(300), height=fixed(100),
             tracks={"columns": [fixed(100), fixed(100)]}),
        node(0, width=fixed(20), height=fixed(20), grid_item={"column": 3, "row": 0}),
        node(0, width=fixed(20), height=fixed(20),
             grid_item={"column": 1, "row": 1, "column_span": 3})])
    case("absolute children ignore their margins", [
        node(-1, kind="Column", width=fixed(200), height=fixed(100), inset=[5, 5, 5, 5]),
        node(0, absolute=True, anchor="BottomRight", offset=[-8, -8], width=fixed(20),
             height=fixed(10), margin=[4, 4, 4, 4])])
    case("a clipped node's min-content is its insets", [
        node(-1, kind="Column", width=fixed(100), height=fixed(100)),
        node(0, kind="Row", wrap=True),
        node(1, kind="Column", overflow="Clip", inset=[0, 2, 0, 2]),
        node(2, width=fixed(150), height=fixed(10))])
    case("a percent-wide leaf has equal min- and max-content", [
        node(-1, kind="Column", width=fixed(100), height=fixed(100)),
        node(0, kind="Row", wrap=True),
        node(1, width=["Percent", 50], words=[5, 30, 10])])
    case("a fraction item starts from its margins alone", [
        node(-1, kind="Row", width=fixed(300), height=fixed(40)),
        node(0, width=["Fraction", 1], height=fixed(10), inset=[0, 10, 0, 20]),
        node(0, width=["Fraction", 1], height=fixed(10))])
    case("a spanning item raises auto tracks evenly", [
        node(-1, kind="Column", width=fixed(400), height=fixed(100)),
        node(0, kind="Grid", tracks={"columns": [auto, auto]}),
        node(1, words=[4, 4, 10]),
        node(1, width=fixed(100), height=fixed(10), grid_item={"column_span": 2})])
    case("a grid's intrinsic width counts fraction tracks at their own demands", [
        node(-1, kind="Column", width=fixed(400), height=fixed(100)),
        node(0, kind="Grid", tracks={"columns": [["Fraction", 1], ["Fraction", 1]]}),
        node(1, words=[3, 20, 10]), node(1, width=fixed(10), height=fixed(10))])
    case("a box may be smaller than its insets", [
        node(-1, kind="Row", width=fixed(300), height=fixed(40)),
        node(0, width=fixed(10), height=fixed(10), inset=[0, 8, 0, 8])])
    case("a percentage of a length still being settled", [
        node(-1, kind="Row", width=fixed(300), height=fixed(100)),
        node(0, kind="Column"),
        node(1, width=fixed(20), height=["Percent", 50]),
        node(1, width=fixed(20), height=fixed(30))])
    # Within CSS's rules: these must agree.
    case("fractions share the free space", [
        node(-1, kind="Row", width=fixed(300), height=fixed(40)),
        node(0, width=fixed(100), height=fixed(10)),
        node(0, width=["Fraction", 1], height=fixed(10)),
        node(0, width=["Fraction", 2], height=fixed(10))])
    case("space between three", [
        node(-1, kind="Row", width=fixed(300), height=fixed(40), justify_content="SpaceBetween"),
        node(0, width=fixed(50), height=fixed(10)), node(0, width=fixed(50), height=fixed(10)),
        node(0, width=fixed(50), height=fixed(10))])
    case("negative free space is centred", [
        node(-1, kind="Row", width=fixed(80), height=fixed(40), justify_content="SpaceEvenly"),
        node(0, width=fixed(50), height=fixed(10)), node(0, width=fixed(50), height=fixed(10))])
    case("grid fixed and fraction columns", [
        node(-1, kind="Grid", width=fixed(300), height=fixed(100), gap=10,
             tracks={"columns": [fixed(100), ["Fraction", 1]]}),
        node(0, words=[3, 10, 10]), node(0, words=[3, 10, 10], justify_self="Stretch")])
    case("grid spans 1, 2, 2, 1", [
        node(-1, kind="Grid", width=fixed(300), height=fixed(100),
             tracks={"columns": [fixed(100)] * 3}),
        node(0, width=fixed(20), height=fixed(20)),
        node(0, width=fixed(20), height=fixed(20), grid_item={"column_span": 2}),
        node(0, width=fixed(20), height=fixed(20), grid_item={"column_span": 2}),
        node(0, width=fixed(20), height=fixed(20))])
    return cases


def random_case(rng, index):
    """A random tree inside the rules where the engine and CSS agree."""
    fixed = lambda lo, hi: ["Fixed", float(rng.randint(lo, hi))]
    nodes = [node(-1, kind=rng.choice(["Row", "Column", "Grid"]), width=fixed(500, 900),
                  height=fixed(400, 700))]
    container_fields(rng, nodes[0])
    budget = rng.randint(3, 24)
    open_containers = [0]
    while len(nodes) < budget and open_containers:
        parent = rng.choice(open_containers)
        p = nodes[parent]
        is_container = rng.random() < 0.3 and len(nodes) < budget - 2
        n = node(parent)
        flex = p["kind"] in ("Row", "Column")
        main = "width" if p["kind"] == "Row" else "height"
        cross = "height" if main == "width" else "width"
        roll = rng.random()
        if flex:
            if roll < 0.3:
                n[main] = fixed(10, 80)
            elif roll < 0.45 and not p.get("wrap"):
                n[main] = ["Fraction", float(rng.choice([1, 1, 2, 3]))]
            elif roll < 0.55 and not p.get("wrap"):
                n[main] = ["Percent", float(rng.choice([10, 20, 25, 30]))]
            roll = rng.random()
            if roll < 0.35:
                n[cross] = fixed(10, 60)
            elif roll < 0.45 and not p.get("wrap"):
                n[cross] = ["Percent", float(rng.choice([20, 50]))]
            if rng.random() < 0.3:
                n["align_self"] = rng.choice(list(ALIGN))
        else:  # grid
            if rng.random() < 0.4:
                n["width"] = fixed(10, 60)
            if rng.random() < 0.4:
                n["height"] = fixed(10, 40)
            # Explicit cells and spans stay inside the lanes: beyond them ours are pulled in
            # where the browser adds tracks. Spans stay on fixed tracks: ours share a spanning
            # item's demand out evenly.
            gi = {}
            tracks = p.get("tracks", {})
            cols = max(1, len(tracks.get("columns", [])))
            rows = max(1, len(tracks.get("rows", [])))
            by_columns = p.get("grid_flow") == "Columns"
            all_fixed = all(t[0] == "Fixed" for t in tracks.get("columns", []))
            if rng.random() < 0.2 and all_fixed and not by_columns and cols >= 2:
                gi["column_span"] = 2
            if rng.random() < 0.15:
                span = gi.get("column_span", 1)
                gi["column"] = rng.randrange(3) if by_columns else rng.randrange(cols - span + 1)
                gi["row"] = rng.randrange(rows) if by_columns else rng.randrange(3)
            if gi:
                n["grid_item"] = gi
            if rng.random() < 0.3:
                n["justify_self"] = rng.choice(list(ALIGN))
            if rng.random() < 0.3:
                n["align_self"] = rng.choice(list(ALIGN))
        if rng.random() < 0.25:
            n["margin"] = [float(rng.randint(0, 6)) for _ in range(4)]
        if is_container:
            n["kind"] = rng.choice(["Row", "Column", "Grid"])
            container_fields(rng, n)
            # A zero flex basis still holds the browser's padding; ours starts at 0.
            if "Fraction" in (n["width"][0], n["height"][0]):
                n.pop("inset", None)
            nodes.append(n)
            open_containers.append(len(nodes) - 1)
        else:
            if rng.random() < 0.7:
                n["words"] = [rng.randint(1, 5), float(rng.randint(4, 20)),
                              float(rng.randint(6, 20))]
            elif n["width"][0] == "Auto" or n["height"][0] == "Auto":
                n["width"], n["height"] = fixed(5, 50), fixed(5, 40)
            nodes.append(n)
    at_least_insets(nodes)
    keep_in_subset(nodes)
    keep_distribution_safe(rng, nodes)
    if rng.random() < 0.2:
        nodes.append(node(0, absolute=True, anchor=rng.choice(list(ANCHORS)),
                          offset=[float(rng.randint(-10, 10)), float(rng.randint(-10, 10))],
                          width=fixed(5, 40), height=fixed(5, 40)))
    return {"name": f"random {index}", "viewport": [1000, 800], "nodes": nodes}


def keep_in_subset(nodes):
    """Steers clear of the listed departures: a percentage of a length the browser does not
    know yet, a wrapping box with a single line, items stretched across wrapped lines."""
    for i, n in enumerate(nodes):
        kids = [k for k in nodes if k["parent"] == i]
        if n["kind"] not in ("Row", "Column"):
            continue
        main = "width" if n["kind"] == "Row" else "height"
        cross = "height" if main == "width" else "width"
        for k in kids:
            for axis in (main, cross):
                if k[axis][0] == "Percent" and n[axis][0] != "Fixed":
                    k[axis] = ["Auto", 0]
        if n.get("wrap") and not wraps_into_lines(n, kids, main):
            n["wrap"] = False
        if n.get("wrap"):
            if n["align_items"] == "Stretch":
                n["align_items"] = "Start"
            for k in kids:
                if k.get("align_self") == "Stretch":
                    k["align_self"] = "Start"


def at_least_insets(nodes):
    """The browser never makes a box smaller than its padding; ours may: keep sizes above."""
    for n in nodes:
        if "inset" not in n:
            continue
        for axis in ("width", "height"):
            kind, v = n[axis]
            if kind == "Percent":
                n[axis] = ["Auto", 0]
            elif kind == "Fixed" and v < side(n, axis):
                n[axis] = ["Fixed", side(n, axis) + v]


def wraps_into_lines(n, kids, main):
    """Whether fixed-size items surely break into two lines or more."""
    if n[main][0] != "Fixed" or any(k[main][0] != "Fixed" for k in kids):
        return False
    space = n[main][1] - side(n, main)
    lines, total = 1, None
    for k in kids:
        length = k[main][1] + side({"inset": k.get("margin", [0, 0, 0, 0])}, main)
        if total is None:
            total = length
        elif total + n.get("gap", 0) + length > space + 0.001:
            lines, total = lines + 1, length
        else:
            total += n.get("gap", 0) + length
    return lines >= 2


def keep_distribution_safe(rng, nodes):
    """SpaceAround and SpaceEvenly centre what overflows, where the browser falls back to the
    start: a hand case covers that. Random trees use them only where the items provably fit."""
    spread_out = ("SpaceAround", "SpaceEvenly")
    safe = ["Start", "Center", "End", "SpaceBetween"]
    for i, n in enumerate(nodes):
        kids = [nodes[k] for k in range(len(nodes)) if nodes[k]["parent"] == i]
        kind = n["kind"]
        if kind in ("Row", "Column"):
            main = "width" if kind == "Row" else "height"
            cross = "height" if main == "width" else "width"
            fits_main = fits(n, kids, main, n.get("gap", 0))
            fits_cross = not n.get("wrap") or fits(n, kids, cross, n.get("line_gap", 0))
        else:
            cols = n.get("tracks", {}).get("columns", [])
            fits_main = (n["width"][0] == "Fixed" and n.get("grid_flow") != "Columns"
                         and all(c[0] == "Fixed" for c in cols)
                         and sum(c[1] for c in cols) + n.get("gap", 0) * (len(cols) - 1)
                         <= n["width"][1] - side(n, "width"))
            fits_cross = False
        if n["justify_content"] in spread_out and not fits_main:
            n["justify_content"] = rng.choice(safe)
        if n["align_content"] in spread_out and not fits_cross:
            n["align_content"] = rng.choice(safe)


def side(n, axis):
    e = n.get("inset", [0, 0, 0, 0])
    return e[1] + e[3] if axis == "width" else e[0] + e[2]


def fits(n, kids, axis, gap):
    if n[axis][0] != "Fixed" or any(k[axis][0] != "Fixed" for k in kids):
        return False
    margins = sum(side({"inset": k.get("margin", [0, 0, 0, 0])}, axis) for k in kids)
    total = sum(k[axis][1] for k in kids) + margins + gap * max(len(kids) - 1, 0)
    return total <= n[axis][1] - side(n, axis)


def container_fields(rng, n):
    if rng.random() < 0.4:
        n["inset"] = [float(rng.randint(0, 8)) for _ in range(4)]
    n["gap"] = float(rng.choice([0, 0, 4, 10]))
    n["line_gap"] = float(rng.choice([0, 0, 6]))
    n["justify_content"] = rng.choice(list(DISTRIBUTE))
    n["align_content"] = rng.choice(list(DISTRIBUTE))
    n["align_items"] = rng.choice(list(ALIGN))
    n["justify_items"] = rng.choice(list(ALIGN))
    if n["kind"] in ("Row", "Column"):
        n["wrap"] = rng.random() < 0.25
    if n["kind"] == "Grid":
        sizes = [["Fixed", float(rng.randint(20, 120))], ["Auto", 0], ["Fraction", 1.0],
                 ["Fraction", 2.0]]
        n["tracks"] = {"columns": [rng.choice(sizes) for _ in range(rng.randint(1, 4))]}
        if rng.random() < 0.3:
            n["tracks"]["rows"] = [rng.choice(sizes[:2]) for _ in range(rng.randint(1, 2))]
        n["grid_flow"] = "Columns" if rng.random() < 0.2 else "Rows"
        # A grid's intrinsic width counts fraction tracks differently from CSS: keep grids
        # with fraction columns at a fixed width.
        if any(s[0] == "Fraction" for s in n["tracks"]["columns"]) and n["parent"] >= 0:
            n["width"] = ["Fixed", float(rng.randint(150, 400))]


# [SECTION] the browser run

RUNNER = """<!doctype html><html><body><script>
const cases = %s;
const out = [];
let left = cases.length;
for (const c of cases) {
  const f = document.createElement('iframe');
  f.style.cssText = `border:0;width:${c.w}px;height:${c.h}px;display:block`;
  f.onload = () => {
    const d = f.contentDocument, rects = [];
    for (let i = 0; i < c.n; ++i) {
      const r = d.getElementById('n' + i).getBoundingClientRect();
      rects.push([r.x, r.y, r.width, r.height]);
    }
    out[c.i] = rects;
    if (--left === 0) document.body.setAttribute('data-rects', JSON.stringify(out));
  };
  f.src = c.file;
  document.body.appendChild(f);
}
</script></body></html>"""


def run_browser(cases, folder):
    index = []
    for i, case in enumerate(cases):
        name = f"case{i:03}.html"
        with open(os.path.join(folder, name), "w") as f:
            f.write(page(case))
        w, h = case["viewport"]
        index.append({"i": i, "file": name, "w": w, "h": h, "n": len(case["nodes"])})
    runner = os.path.join(folder, "runner.html")
    with open(runner, "w") as f:
        f.write(RUNNER % json.dumps(index))
    dom = subprocess.run(
        ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
         "--allow-file-access-from-files", "--virtual-time-budget=60000",
         "--window-size=1200,900", "--dump-dom", "file://" + runner],
        capture_output=True, text=True, check=True).stdout
    m = re.search(r'data-rects="([^"]*)"', dom)
    if not m:
        sys.exit("the browser gave no rectangles back")
    return json.loads(html.unescape(m.group(1)))


def main():
    rng = random.Random(SEED)
    cases = hand_cases() + [random_case(rng, i) for i in range(RANDOM_CASES)]
    version = subprocess.run(["chromium", "--version"], capture_output=True, text=True,
                             check=True).stdout.strip()
    with tempfile.TemporaryDirectory() as folder:
        rects = run_browser(cases, folder)
    defaults = node(-1)
    for case, r in zip(cases, rects):
        case["rects"] = r
        # Only what differs from a default node is written; the tests fill in the rest.
        case["nodes"] = [{k: v for k, v in n.items() if k == "parent" or defaults.get(k) != v}
                         for n in case["nodes"]]
    with open(OUT, "w") as f:
        # One case a line, so a regenerated file diffs case by case.
        head = json.dumps({"browser": version, "seed": SEED})[:-1]
        lines = ",\n".join(json.dumps(c, separators=(",", ":")) for c in cases)
        f.write(f'{head}, "cases": [\n{lines}\n]}}\n')
    print(f"{len(cases)} cases from {version} written to {os.path.relpath(OUT, ROOT)}")


if __name__ == "__main__":
    main()
