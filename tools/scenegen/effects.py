#!/usr/bin/env python3
"""Writes the effects gallery, assets/scenes/EffectsGallery.json: a little night stage that shows
the game's particle effects one at a time, stepped with the up and down keys or the arrows on
screen, and left through the screen fade. The scene is data; this script is how it is authored,
so edit it and run it again rather than editing the JSON by hand."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scenekit import call, curve, img, keys, rt, text, write_json  # noqa: E402# noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "scenes")
CREAM = [1, 0.96, 0.88, 1]  # the colour the gallery fades through, in and out


def W(px, py):
    """A point of the 540 x 960 picture in world units (the camera shows 10.8 x 19.2)."""
    return [round((px - 270) / 50.0, 4), round((480 - py) / 50.0, 4), 0]


def particles(spr, **kw):
    d = {"type": "ParticleSystem", "sprite": spr}
    d.update(kw)
    return d


def sprite(s, size, order, color=None):
    d = {"type": "SpriteRenderer", "sprite": s, "size": size, "sortingOrder": order}
    if color:
        d["color"] = color
    return d


def button(calls):
    return {"type": "Button", "onClick": [call("Sounds/Click", "AudioSource.PlayOneShot")] + calls}


def caption(title, line, n, count):
    # The effect's name plate on the front of the stage, carried by the effect itself.
    return {"name": "Caption", "components": [{"type": "Canvas", "sortingOrder": 6}], "children": [
        {"name": "Plate", "position": [0, -146, 0], "components": [rt([0.5, 1], [0.5, 0.5], [330, 64]),
                                                                   img("panel.svg", [1, 1, 1, 0.92])],
         "children": [
             {"name": "Title", "position": [0, -11, 0], "components": [
                 rt([0.5, 0.5], [0.5, 0.5], [320, 30]), text(title, 22, (1, 0.97, 0.9, 1))]},
             {"name": "Line", "position": [0, 15, 0], "components": [
                 rt([0.5, 0.5], [0.5, 0.5], [320, 22]), text("%s  ·  %d / %d" % (line, n, count), 14, (1, 0.9, 0.75, 1), fmt="%s  ·  %s / %s",
                                                            bold=False)]}]}]}


def spin_quads(order, scale=1.0):
    quads = [("Outer", "black_hole_swirl_outer.svg", 4.6, [0, 0, -3], [1, 1, 1, 0.8]),
             ("Swirl", "black_hole_swirl.svg", 3.4, [0, 0, 5], None),
             ("Core", "black_hole_core.svg", 1.6, [0, 0, -1.5], None)]
    kids = [{"name": n, "components": [sprite(s, [size * scale, size * scale], order + k, col),
                                       {"type": "Spin", "Speed": speed}]} for k, (n, s, size, speed, col) in enumerate(quads)]
    return kids, [n for n, *_ in quads]


def sparkle_burst():
    return {"name": "SparkleBurst", "components": [particles(
        "sparkle.svg", emissionRate=0, burstCount=3, startLifetime=0.8, startSpeed=0.9, startSize=0.45, shapeRadius=0.3,
        gravity=[0, 0.6, 0], looping=False, duration=0.05, localSpace=False, maxParticles=6, sortingOrder=13,
        startColor=[1, 0.97, 0.7, 1], endColor=[1, 0.8, 0.3, 0]), {"type": "Particle_Controller", "destoryAfterEndPlay": True}]}


def black_hole():
    # Made afresh by the black hole's spawner: it lives its three seconds, then the next one comes.
    kids, paths = spin_quads(12, 1.3)  # the quads, named from the template's own root
    return {"name": "BlackHole", "components": [
        {"type": "AccelerateBlackHole", "Speed": 0.004, "Quads": paths, "scaleRange": [0.15, 1.4], "scaleTime": 2.6,
         "destroyTime": 3.0}], "children": kids}


def effects():
    """The game's effects, each as it plays in the house, looping so it can be watched."""
    centre = W(270, 500)
    out = [
        ("Revival", "Revival sparkles", "the food that brings the cat back", [particles(
            "sparkle.svg", emissionRate=40, startLifetime=1.5, startSpeed=2.0, startSize=0.5, shapeRadius=1.8,
            gravity=[0, 2, 0], maxParticles=80, sortingOrder=12, startColor=[1, 0.95, 0.6, 1],
            endColor=[1, 0.8, 0.3, 0])], centre),
        ("Spray", "Shower spray", "the bathroom's shower", [particles(
            "bubble.svg", emissionRate=30, startLifetime=1.2, startSpeed=0.4, startSize=0.35, gravity=[0, -9, 0],
            shapeRadius=0.6, maxParticles=60, sortingOrder=9, startColor=[0.8, 0.9, 1, 0.9],
            endColor=[0.8, 0.9, 1, 0])], W(270, 300)),
        ("Crumbs", "Crumbs", "a bite of food", [particles(
            "crumb.svg", emissionRate=18, startLifetime=0.7, startSpeed=3, startSize=0.3, gravity=[0, -12, 0],
            shapeRadius=0.2, maxParticles=40, sortingOrder=12, startColor=[1, 1, 1, 1], endColor=[1, 1, 1, 0])],
         W(270, 560)),
        ("Flies", "Flies", "a cat that needs a wash", [particles(
            "fly.svg", emissionRate=5, startLifetime=2.5, startSpeed=1.6, startSize=0.55, startColor=[1, 1, 1, 1],
            endColor=[1, 1, 1, 0.6], maxParticles=12, shapeRadius=2.6, wander=9, attract=1.4, sortingOrder=8)],
         centre),
        ("DeadlyFlies", "Deadly flies", "a food a cat should never eat", [particles(
            "deadly_fly.svg", emissionRate=25, startLifetime=3, startSpeed=2, startSize=0.6, wander=12, attract=1.2,
            shapeRadius=3, maxParticles=60, sortingOrder=12)], centre),
        ("Dust", "Dust motes", "the living room's lamplight", [particles(
            "dust_mote.svg", emissionRate=6, startLifetime=7, startSpeed=0.15, startSize=0.2, shapeRadius=2.6,
            gravity=[0, 0.03, 0], wander=0.4, maxParticles=50, sortingOrder=8, startColor=[1, 0.96, 0.82, 0.95],
            endColor=[1, 0.96, 0.82, 0]),
            {"type": "Light", "color": [1, 0.86, 0.55, 1], "range": 3.4, "intensity": 0.6, "sortingOrder": 7}], centre),
    ]
    items = []
    for key, title, line, comps, pos in out:
        items.append((key, title, line, {"name": "Fx" + key, "position": pos, "components": comps}))
    # The black hole, made anew every few seconds for as long as anyone watches.
    items.append(("BlackHole", "Black hole", "the end of an exploding cat", {
        "name": "FxBlackHole", "position": centre, "components": [
            {"type": "Spawner", "pref_Obj": "BlackHole", "curveInterval": [[0, 0], [0.02, 0], [0.05, 3.4], [3600, 3.4]]}]}))
    # A wand on a turning arm, shedding sparkles as the revival food does when carried.
    items.append(("Wand", "Sparkle trail", "the revival food, carried", {
        "name": "FxWand", "position": centre, "children": [
            {"name": "Arm", "components": [{"type": "Rotator", "speed": 2.5, "curve": curve([(0, 0.2), (2, 1)])}],
             "children": [{"name": "Tip", "position": [2.4, 0, 0], "components": [
                 sprite("sparkle.svg", [0.7, 0.7], 14),
                 {"type": "Spawner", "pref_Obj": "SparkleBurst", "curveInterval": [[0, 0.06], [3600, 0.06]]}]}]}]}))
    templates = {}
    for n, (key, title, line, obj) in enumerate(items, 1):
        obj.setdefault("children", []).append(caption(title, line, n, len(items)))
        templates["Fx" + key] = obj
    templates["BlackHole"] = black_hole()
    templates["SparkleBurst"] = sparkle_burst()
    return templates, ["Fx" + key for key, *_ in items]


def scene():
    templates, order = effects()
    objects = [
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10], "components": [
            {"type": "Camera", "orthographic": True, "orthographicSize": 9.6, "backgroundColor": [0.12, 0.09, 0.22, 1],
             "keepShape": [9, 16]}, {"type": "AudioListener"}]},
        {"name": "Stage", "components": [sprite("gallery_backdrop.svg", [10.8, 19.2], 0)]},
        # The spotlight breathes gently over whatever is on the stage.
        {"name": "Spotlight", "position": W(270, 470), "components": [
            {"type": "Light", "color": [1, 0.95, 0.82, 1], "range": 5.2, "intensity": 0.4, "sortingOrder": 1},
            {"type": "LightAnimation", "lightIntenseCurve": curve([(0, 0.35), (2.5, 0.55), (5, 0.35)], ends="loop"),
             "m_LoopAnimation": True, "m_DefaultIntensity": 0.35}]},
        # Two coins turning on their stands beside the title.
        {"name": "CoinLeft", "position": W(96, 122), "components": [sprite("coin.svg", [1.1, 1.1], 2),
                                                                     {"type": "CameraRotate_forDemo", "speed": 140}]},
        {"name": "CoinRight", "position": W(444, 122), "rotation": [0, 90, 0], "components": [
            sprite("coin.svg", [1.1, 1.1], 2), {"type": "CameraRotate_forDemo", "speed": 140}]},
        {"name": "Viewer", "components": [{"type": "SpawnParticles", "particles": order}]},
        {"name": "Exit", "components": [{"type": "DemoScript", "scene": "Main1", "loadToColor": CREAM}]},
        {"name": "Sounds", "children": [
            {"name": "Click", "components": [{"type": "AudioSource", "clip": "click.wav", "playOnAwake": False,
                                              "volume": 0.75, "outputAudioMixerGroup": "Effects"}]}]},
        {"name": "HUD", "components": [{"type": "Canvas", "sortingOrder": 10}], "children": [
            {"name": "Title", "position": [0, 90, 0], "components": [
                rt([0.5, 0], [0.5, 0], [300, 64]), img("panel.svg"), text("Effects", 30, (1, 0.97, 0.9, 1))]},
            {"name": "Hint", "position": [0, 172, 0], "components": [
                rt([0.5, 0], [0.5, 0], [400, 26]), text("Up and down keys or the arrows: the next effect", 15,
                                                        (0.85, 0.8, 1, 0.9), bold=False)]},
            {"name": "ArrowLeft", "position": [14, -12, 0], "components": [
                rt([0, 1], [0, 1], [96, 96]), img("arrow_left.svg"), button([call("Viewer", "SpawnParticles.Previous")])]},
            {"name": "ArrowRight", "position": [-14, -12, 0], "components": [
                rt([1, 1], [1, 1], [96, 96]), img("arrow_right.svg"), button([call("Viewer", "SpawnParticles.Next")])]},
            {"name": "Home", "position": [0, -20, 0], "components": [
                rt([0.5, 1], [0.5, 1], [84, 84]), img("bounce_icon_house.svg"), button([call("Exit", "DemoScript.GoFade")])]}]},
        # Escape (a gamepad's B) is back to the house; a gamepad's stick or pad steps as the arrows do.
        keys("KeyHome", ["Escape"], ["HUD/Home"]),
        keys("KeyLeft", ["Left"], ["HUD/ArrowLeft"]),
        keys("KeyRight", ["Right"], ["HUD/ArrowRight"]),
    ]
    return {"templates": templates, "objects": objects}


def main():
    write_json(OUT, "EffectsGallery", "The effects gallery, reached from the play room.", scene(), "effects.py")


if __name__ == "__main__":
    sys.exit(main())
