"""Where the wardrobe's items sit on every picture of the cat, and the Outfit component that
dresses a cat object. The points are in each picture's own pixels, as its SVG draws it; each
slot's item pictures share one box (drawn 230 px wide on the sitting cat's head, glasses and
neckwear 200, back 400, tail 210), centred on the point.

An item's `anchor` (head, eyes, neck, back or tail) chooses the point; a point left out of a
picture, or marked hidden, shows nothing of that anchor there."""

import math

SLOTS = ["Hat", "Glasses", "Neck", "Back"]


def place(x, y, size, angle=0, order=3, flip=False, on_tail=False):
    return {"x": x, "y": y, "size": size, "angle": angle, "order": order, "flip": flip, "onTail": on_tail}


HIDDEN = {"hidden": True}


def framed(points, rotate, about, shift=(0, 0)):
    """Points given in a group of a picture that the SVG turns by `rotate` degrees (clockwise on
    screen) about `about` and then moves by `shift`, taken to the picture's own pixels."""
    a = math.radians(rotate)
    out = {}
    for anchor, p in points.items():
        if p.get("hidden"):
            out[anchor] = p
            continue
        dx, dy = p["x"] - about[0], p["y"] - about[1]
        q = dict(p)
        q["x"] = round(about[0] + dx * math.cos(a) - dy * math.sin(a) + shift[0], 2)
        q["y"] = round(about[1] + dx * math.sin(a) + dy * math.cos(a) + shift[1], 2)
        q["angle"] = p["angle"] - rotate  # anticlockwise, as the game turns
        out[anchor] = q
    return out

# The sitting cat, 400 x 440: every face, the purring cat (its tail a piece of its own) and the
# skeleton share the head and the body.
_SIT = {"head": place(200, 76, 230), "eyes": place(200, 166, 200), "neck": place(200, 268, 200),
        "back": place(200, 280, 400, order=-2), "tail": place(370, 356, 210, angle=80)}

HOUSE_PICTURES = {
    "cat.svg": _SIT, "cat_hungry.svg": _SIT, "cat_dirty.svg": _SIT, "cat_sleepy.svg": _SIT,
    "cat_sad.svg": dict(_SIT, head=place(200, 80, 230)),
    "cat_annoyed.svg": dict(_SIT, head=place(204, 78, 230, angle=-6)),
    "cat_purring.svg": dict(_SIT, tail=place(370, 356, 210, angle=80, on_tail=True)),
    # Seen from behind: no face, the back's item over the back, the hat's far side.
    "cat_away.svg": {"head": place(200, 76, 230, flip=True), "eyes": HIDDEN, "neck": HIDDEN,
                     "back": place(200, 288, 400, flip=True), "tail": place(229, 300, 240, angle=-8)},
    # Curled up asleep: the head low on the paws, the chin hidden, the tail round the front.
    "cat_sleeping.svg": {"head": place(160, 262, 190, angle=6), "eyes": place(166, 336, 184),
                         "neck": HIDDEN, "back": place(262, 318, 300, angle=-8, order=-2),
                         "tail": place(292, 434, 210, angle=4)},
    # After the bones broke: on its side, bandaged; its hat and glasses knocked askew, nothing else.
    "cat_dead.svg": {"head": place(112, 244, 180, angle=24), "eyes": place(126, 338, 128, angle=-10),
                     "neck": HIDDEN, "back": HIDDEN, "tail": place(374, 410, 180, angle=-16)},
    "skeleton.svg": {"head": place(200, 70, 230), "eyes": place(200, 164, 208), "neck": place(200, 262, 200),
                     "back": HIDDEN, "tail": place(292, 416, 200, angle=4)},
}

# The jumper's cat, 128 x 128, seen from its side and running right (mirrored when it runs left).
_J_HEAD, _J_EYES, _J_NECK, _J_BACK, _J_TAIL = 60, 38, 52, 104, 62
JUMPER_PICTURES = {
    "jumper_cat_idle.svg": {"head": place(90, 34, _J_HEAD, angle=-8), "eyes": place(99, 55, _J_EYES),
                            "neck": place(84, 80, _J_NECK, angle=22), "back": place(56, 72, _J_BACK, order=-2),
                            "tail": place(13, 62, _J_TAIL, angle=100)},
    "jumper_cat_run1.svg": {"head": place(92, 33, _J_HEAD, angle=-10), "eyes": place(101, 54, _J_EYES),
                            "neck": place(86, 79, _J_NECK, angle=22), "back": place(56, 70, _J_BACK, order=-2),
                            "tail": place(10, 62, _J_TAIL, angle=75)},
    "jumper_cat_run2.svg": {"head": place(91, 38, _J_HEAD, angle=-8), "eyes": place(100, 59, _J_EYES),
                            "neck": place(85, 84, _J_NECK, angle=22), "back": place(56, 76, _J_BACK, order=-2),
                            "tail": place(11, 68, _J_TAIL, angle=80)},
    # The jump's cat is drawn level and turned 14 degrees up; the air jump's 24 degrees round.
    "jumper_cat_jump.svg": framed({"head": place(92, 34, _J_HEAD, angle=-6), "eyes": place(101, 55, _J_EYES),
                                   "neck": place(86, 80, _J_NECK, angle=24), "back": place(56, 70, _J_BACK, order=-2),
                                   "tail": place(8, 74, _J_TAIL, angle=70)}, -14, (64, 72), (0, -7)),
    "jumper_cat_airjump.svg": framed({"head": place(82, 40, _J_HEAD, angle=-4), "eyes": place(91, 59, _J_EYES),
                                      "neck": HIDDEN, "back": place(44, 58, _J_BACK, angle=30, order=-2),
                                      "tail": place(40, 106, _J_TAIL, angle=60)}, 24, (64, 66)),
}


def _pictures(table, width, height):
    out = []
    for sprite, points in table.items():
        d = {"sprite": sprite}
        for anchor, p in points.items():
            if p.get("hidden"):
                d[anchor] = {"hidden": True}
                continue
            q = {"at": [round(p["x"] / width, 4), round(p["y"] / height, 4)], "size": round(p["size"] / width, 4)}
            for key in ("angle", "order"):
                if p[key] != (3 if key == "order" else 0):
                    q[key] = p[key]
            if p["flip"]:
                q["flip"] = True
            if p["onTail"]:
                q["onTail"] = True
            d[anchor] = q
        out.append(d)
    return out


def mounts(path):
    """The sprite renderers that draw the items, children of the dressed object at `path`."""
    return [{"name": "Wear" + s, "components": [{"type": "SpriteRenderer", "sprite": "", "enabled": False}]}
            for s in SLOTS]


def component(path, bodies, table, size, tail=None, tail_pivot=None):
    """The Outfit for the object at `path`, whose pictures are `bodies` (first drawn wins) showing
    the sprites of `table`."""
    d = {"type": "Outfit", "bodies": bodies, "pictures": _pictures(table, *size),
         "mounts": ["%s/Wear%s" % (path, s) for s in SLOTS]}
    if tail:
        d["tailMount"] = tail
        d["tailPivot"] = [round(tail_pivot[0] / size[0], 4), round(tail_pivot[1] / size[1], 4)]
    return d


def house(path, bodies, sprites, tail=None):
    """An Outfit for a house cat shown by `sprites`. The tail piece turns about its base, painted
    at (262, 414) of the sitting cat."""
    table = {k: HOUSE_PICTURES[k] for k in sprites}
    return component(path, bodies, table, (400, 440), tail, (262, 414) if tail else None)


def jumper(path, bodies):
    return component(path, bodies, JUMPER_PICTURES, (128, 128))
