"""The pieces every scene is written with: UI rectangles, images, labels and wired calls."""


def rt(anchor, pivot, size):
    return {"type": "RectTransform", "anchor": anchor, "pivot": pivot, "size": size}


def img(sprite, color=None, **kw):
    d = {"type": "Image", "sprite": sprite}
    if color:
        d["color"] = color
    d.update(kw)
    return d


def text(t, size, color=(0.22, 0.14, 0.1, 1), bold=True, align=1):
    return {"type": "Text", "text": t, "fontSize": size, "color": list(color), "bold": bold, "alignment": align}


def call(target, c, arg=None):
    d = {"target": target, "call": c}
    if arg is not None:
        d["arg"] = arg
    return d
