"""The pieces every scene is written with: UI rectangles, images, labels and wired calls, and
the mini-games' shared UI: icon buttons, cards and score plates."""
import json
import os

BROWN = [0.357, 0.227, 0.161, 1]
WHITE = [1, 1, 1, 1]


def rt(anchor, pivot, size, press=None):
    d = {"type": "RectTransform", "anchor": anchor, "pivot": pivot, "size": size}
    if press:
        d["pressArea"] = press
    return d


# A fingertip: 48 CSS pixels on a phone 390 pixels wide, whose 9:16 picture shows the 540
# reference pixels at 390/540 of their size.
FINGER = 68


def finger(size, down=0, wide=0):
    """A press area round a control of `size` at least a fingertip (and `wide`) each way,
    centred on it and moved `down` reference pixels (towards free room below)."""
    w, h = max(size[0], FINGER, wide), max(size[1], FINGER)
    return [(size[0] - w) / 2, (size[1] - h) / 2 + down, w, h]


def img(sprite, color=None, **kw):
    d = {"type": "Image", "sprite": sprite}
    if color:
        d["color"] = color
    d.update(kw)
    return d


def text(t, size, color=(0.22, 0.14, 0.1, 1), bold=True, align=1, context=None, fmt=None, translate=True,
         language=None, wrap=True, min_size=None):
    """A label. `t` is English, translated through the catalogs (tools/i18n/extract.py finds it)
    unless translate is False; `context` tells apart one English text that reads otherwise in
    some language; `fmt` is a catalog text with %s where parts of `t` stand (code fills them)."""
    d = {"type": "Text", "text": t, "fontSize": size, "color": list(color), "bold": bold, "alignment": align}
    if context:
        d["context"] = context
    if fmt:
        d["format"] = fmt
    if not translate:
        d["translate"] = False
    if language:
        d["language"] = language
    if not wrap:
        d["wrap"] = False
    if min_size:
        d["minFontSize"] = min_size
    return d


def call(target, c, arg=None):
    d = {"target": target, "call": c}
    if arg is not None:
        d["arg"] = arg
    return d


def button(calls):
    return {"type": "Button", "onClick": calls}


def icon_button(name, sprite, pos, calls, size=96, anchor=(0.5, 0.5), extra=None):
    comps = [rt(list(anchor), [0.5, 0.5], [size, size]), img(sprite), button(calls)]
    if extra:
        comps.append(extra)
    return {"name": name, "position": [pos[0], pos[1], 0], "components": comps}


def label(name, t, size, pos, box, color=WHITE, anchor=(0.5, 0.5), align=1, **kw):
    return {"name": name, "position": [pos[0], pos[1], 0],
            "components": [rt(list(anchor), [0.5, 0.5], box), text(t, size, color, align=align, **kw)]}


def panel(name, title, children, active=False):
    return {"name": name, "active": active, "children": [
        {"name": "Dim", "components": [rt([0.5, 0.5], [0.5, 0.5], [540, 960]), img("", [0.1, 0.08, 0.2, 0.45])]},
        {"name": "Card", "position": [0, 10, 0], "components": [rt([0.5, 0.5], [0.5, 0.5], [440, 560]),
                                                               img("bounce_panel.svg")],
         "children": [label("Title", title, 34, [0, -226], [400, 60])] + children}]}


def score_plate(name, caption, value_name, y, value="0", coin=False):
    kids = [label("Caption", caption, 20, [0, -48], [300, 30], BROWN),
            label(value_name, value, 36, [20 if coin else 0, 0], [240, 60], BROWN)]
    if coin:
        kids.append({"name": "Coin", "position": [-56, 0, 0], "components": [rt([0.5, 0.5], [0.5, 0.5], [40, 40]),
                                                                              img("coin.svg")]})
    return {"name": name, "position": [0, y, 0], "components": [rt([0.5, 0.5], [0.5, 0.5], [260, 78]),
                                                                img("bounce_plate.svg")], "children": kids}


def new_best(name="NewBest"):
    # A game-over card's "New best!" ribbon, beside the caption of its best score's plate (see
    # score_plate at -15) and over the plate's corner; the game shows it when a run beat the best.
    return {"name": name, "active": False, "position": [124, -40, 0],
            "components": [rt([0.5, 0.5], [0.5, 0.5], [168, 50]), img("new_best_ribbon.svg", raycastTarget=False)],
            "children": [label("Label", "New best!", 18, [0, -5], [132, 30], BROWN, wrap=False, min_size=11)]}


def row(buttons, y, step=116):
    # Icon buttons side by side, centred.
    x0 = -step * (len(buttons) - 1) / 2
    out = []
    for i, b in enumerate(buttons):
        b["position"] = [x0 + i * step, y, 0]
        out.append(b)
    return out


def keys(name, names, targets=(), unless=(), on_key=None):
    # A key for on-screen controls: it presses the first of `targets` that is showing.
    d = {"type": "KeyControl", "keys": list(names), "targets": list(targets), "unless": list(unless)}
    if on_key:
        d["onKey"] = on_key
    return {"name": name, "components": [d]}


class PathRecorder:
    """Authors a SimpleObjectAnimation path the way its recording operations do in the game: pose
    the object, then start(), insert() for every further waypoint, completed() to put it back,
    clear() to forget the path. fields() gives the recorded lists for the scene file. The log lines
    are the game's own, so a script reads the same either way."""

    def __init__(self, position, rotation=(0, 0, 0), scale=(1, 1, 1)):
        self.position, self.rotation, self.scale = list(position), list(rotation), list(scale)
        self.points, self.directions, self.scales = [], [], []
        self.log = []

    def pose(self, position=None, rotation=None, scale=None):
        if position is not None:
            self.position = list(position)
        if rotation is not None:
            self.rotation = list(rotation)
        if scale is not None:
            self.scale = list(scale)
        return self

    def move(self, dx=0, dy=0, turn=0, scale=None):
        """Poses relative to the last pose: shifted, turned about z by `turn` degrees."""
        self.position = [self.position[0] + dx, self.position[1] + dy, self.position[2]]
        self.rotation = [self.rotation[0], self.rotation[1], self.rotation[2] + turn]
        if scale is not None:
            self.scale = list(scale)
        return self

    def _record(self):
        self.points.append([round(v, 4) for v in self.position])
        self.directions.append([round(v, 4) for v in self.rotation])
        self.scales.append([round(v, 4) for v in self.scale])

    def start(self):
        if self.points:
            self.log.append("You Already Have a Start Point")
            return self
        self._record()
        self.log.append("ANIMATION STARTED!")
        return self

    def insert(self):
        if not self.points:
            self.log.append("You Need To Start Animation First")
            return self
        self._record()
        self.log.append("%d Positions" % len(self.points))
        return self

    def completed(self):
        if not self.points:
            self.log.append("There's no Points")
            return self
        self.position, self.scale, self.rotation = list(self.points[0]), list(self.scales[0]), list(self.directions[0])
        return self

    def clear(self):
        if not self.points:
            self.log.append("You Dont Have Points")
            return self
        self.position, self.rotation = list(self.points[0]), list(self.directions[0])
        self.points, self.directions, self.scales = [], [], []
        self.log.append("Done!")
        return self

    def fields(self):
        return {"PointsEnterNormal": self.points, "DirectionEnterNormal": self.directions,
                "ScaleEnterNormal": self.scales}


def curve(points, ends="flat"):
    """An animation curve through (time, value) points: tangents follow the neighbours (a smooth
    line through every point); the end keys are flat, or with ends="loop" share one slope so a
    curve that starts over does so without a kink."""
    keys = []
    n = len(points)
    for i, (t, v) in enumerate(points):
        if 0 < i < n - 1:
            (t0, v0), (t1, v1) = points[i - 1], points[i + 1]
            slope = (v1 - v0) / (t1 - t0)
        elif ends == "loop" and n > 2:
            # The slope across the seam: the last span before it and the first after it.
            (ta, va), (tb, vb) = points[-2], points[1]
            slope = (vb - va) / ((points[-1][0] - ta) + (tb - points[0][0]))
        else:
            slope = 0.0
        keys.append([round(t, 4), round(v, 4), round(slope, 4), round(slope, 4)])
    return keys


def write_json(folder, name, note, doc, script):
    """Writes `doc` as FOLDER/NAME.json under a comment line saying what it is and which script wrote it."""
    path = os.path.join(folder, name + ".json")
    with open(path, "w") as f:
        f.write("// " + note + " Written by tools/scenegen/" + script + ".\n")
        json.dump(doc, f, indent=1)
        f.write("\n")
    print("wrote", os.path.relpath(path))
