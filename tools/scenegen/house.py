#!/usr/bin/env python3
"""Writes the two house scenes, assets/scenes/Main1.json (the living cat) and Main2.json (the
house after its death). The scenes are data; this script is how they are authored, so edit it
and run it again rather than editing the JSON by hand."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scenekit import FINGER, PathRecorder, call, curve, finger, img, keys, rt, text, write_json  # noqa: E402
import outfit  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "scenes")

ROOMS = [("Kitchen", "room_kitchen", "Kitchen"), ("Bathroom", "room_bathroom", "Bathroom"),
         ("Bedroom", "room_bedroom", "Bedroom"), ("TalkRoom", "room_talk", "Living room"),
         ("PlayRoom", "room_play", "Play room")]
TALK = 3
FOODS = 9
PRICES = [5, 10, 15, 20, 30, 60, 60, 150, 60]
CAT_POS = [0, -3.4, 0]
# The jumpers' entries in the play room: (object, sprite, centre and size in room pixels).
JUMPER_ENTRIES = [("DashTrack", "jumper_entry_h.svg", (328, 420), (170, 120)),
                  ("ClimbLadder", "jumper_entry_v.svg", (205, 392), (64, 210))]
CAT_SIZE = [6.0, 6.6]
# Every picture the living cat is shown by: its faces, asleep, its moods under a hand, and dead.
LIVING_PICTURES = ["cat.svg", "cat_hungry.svg", "cat_dirty.svg", "cat_sleepy.svg", "cat_sad.svg", "cat_sleeping.svg",
                   "cat_purring.svg", "cat_annoyed.svg", "cat_away.svg", "cat_dead.svg"]
REVIVAL = 7  # the pantry's food that brings the cat back
# The banner advert sits above everything at the top; the controls start below it.
BANNER = 64
SHOWER_Y = 3.55  # the shower head's top stays below the room's title


def button(calls, click=True):
    # Every tap is heard.
    tap = [call("Sounds/Click", "AudioSource.PlayOneShot")] if click else []
    return {"type": "Button", "onClick": tap + calls}


def sprite(s, size, order, color=None, over_ui=False):
    d = {"type": "SpriteRenderer", "sprite": s, "size": size, "sortingOrder": order}
    if color:
        d["color"] = color
    if over_ui:
        d["overUi"] = True  # held in the hand: above the meters and buttons
    return d


def sound(clip, loop=False, awake=False, volume=1.0, fade_in=0):
    # Every house sound plays through the mixer's Effects group, whose volume the player sets.
    d = {"type": "AudioSource", "clip": clip, "loop": loop, "playOnAwake": awake, "volume": volume,
         "outputAudioMixerGroup": "Effects"}
    if fade_in:
        d["fadeIn"] = fade_in  # a loop starts in the middle of its sound: rise into it
    return d


def particles(spr, **kw):
    d = {"type": "ParticleSystem", "sprite": spr}
    d.update(kw)
    return d


def lamp_glow(dead):
    """The floor lamp's light, at its shade. It breathes slowly; in the house after the death it
    flickers a while and goes out."""
    light = {"type": "Light", "color": [1, 0.86, 0.55, 1], "range": 3.6, "intensity": 0.7, "sortingOrder": 2}
    if dead:
        flicker = curve([(0, 0.5), (0.15, 0.1), (0.3, 0.45), (0.5, 0.05), (0.9, 0.4), (1.1, 0.0), (1.4, 0.3), (1.8, 0.0)])
        anim = {"type": "LightAnimation", "lightIntenseCurve": flicker, "disableOnAnimEnd": True, "delay": 1.5}
        light["color"] = [0.75, 0.7, 1, 1]
    else:
        breath = curve([(0, 0.62), (1.6, 1.0), (2.4, 0.94), (4.0, 0.62)], ends="loop")
        anim = {"type": "LightAnimation", "lightIntenseCurve": breath, "m_LoopAnimation": True,
                "m_DefaultIntensity": 0.62}
    return {"name": "Glow", "position": [0, 8.8, 0], "components": [light, anim]}


def dust_motes(dead):
    # Specks drifting in the lamp's light, rising and turning lazily.
    col = [0.85, 0.82, 1, 0.8] if dead else [1, 0.92, 0.66, 1]
    return {"name": "DustMotes", "position": W(452, 390), "components": [particles(
        "dust_mote.svg", emissionRate=3.5, startLifetime=7, startSpeed=0.12, startSize=0.24, shapeRadius=1.8,
        gravity=[0, 0.02, 0], wander=0.35, maxParticles=24, sortingOrder=3, startColor=col,
        endColor=[col[0], col[1], col[2], 0])]}


def ceiling_fan(dead):
    """A fan hung from the bedroom's ceiling: four blades about its motor, turned about the
    vertical axis, so they sweep across as the eye sees a fan from the side. It spins up once the
    room is first shown."""
    tint = [0.55, 0.5, 0.62, 1] if dead else None
    blades = [{"name": "Blade%d" % k, "rotation": [0, 90 * k + 20, 0], "components": [
        dict(sprite("fan_blade.svg", [2.0, 0.44], 2, tint), pivot=[0.0, 0.5])]} for k in range(4)]
    spin_up = curve([(0, 0), (1.5, 0.4), (3.0, 1.0)])
    return {"name": "CeilingFan", "position": W(228, 262), "components": [dict(sprite("fan_hub.svg", [0.8, 1.4], 3, tint),
                                                                              pivot=[0.5, 1.0])],
            "children": [{"name": "Blades", "position": [0, -0.73, 0], "components": [
                {"type": "Rotator", "curve": spin_up, "speed": 1.6 if dead else 2.4}], "children": blades}]}


def play_mat(dead):
    # A mat under the cat whose candy stripes and stars roll slowly along.
    tint = [0.55, 0.5, 0.62, 1] if dead else None
    stripes = dict(sprite("play_mat_stripes.svg", [5.73, 1.28], 0, tint), material="Rooms/PlayRoom/PlayMat/Stripes")
    return {"name": "PlayMat", "position": W(265, 808), "components": [sprite("play_mat_frame.svg", [6.0, 1.6], 0, tint)],
            "children": [{"name": "Stripes", "position": [0, 0.05, 0], "components": [
                stripes, {"type": "Material"}, {"type": "TextureAnim", "scrollSpeed": [-0.03, 0]}]}]}


def black_hole():
    """The vortex that swallows what the explosion leaves: it grows, its swirls spin ever faster,
    and it is gone before the smoke clears."""
    quads = [("Outer", "black_hole_swirl_outer.svg", 4.6, [0, 0, -3], [1, 1, 1, 0.8]),
             ("Swirl", "black_hole_swirl.svg", 3.4, [0, 0, 5], None),
             ("Core", "black_hole_core.svg", 1.6, [0, 0, -1.5], None)]
    kids = [{"name": n, "components": [sprite(s, [size, size], 12 + k, col), {"type": "Spin", "Speed": speed}]}
            for k, (n, s, size, speed, col) in enumerate(quads)]
    return {"name": "BlackHole", "position": [0, 0.4, 0], "components": [
        {"type": "AccelerateBlackHole", "Speed": 0.004, "Quads": [KITCHEN + "Explosion/BlackHole/" + n for n, *_ in quads],
         "scaleRange": [0.1, 1.5], "scaleTime": 2.2, "destroyTime": 2.3}], "children": kids}


def sparkle_burst():
    # A puff of sparkles left behind by the revival food; it removes itself once played out.
    return {"name": "SparkleBurst", "components": [particles(
        "sparkle.svg", emissionRate=0, burstCount=3, startLifetime=0.7, startSpeed=0.9, startSize=0.42, shapeRadius=0.35,
        gravity=[0, 0.6, 0], looping=False, duration=0.05, localSpace=False, maxParticles=6, sortingOrder=13,
        startColor=[1, 0.97, 0.7, 1], endColor=[1, 0.8, 0.3, 0]), {"type": "Particle_Controller", "destoryAfterEndPlay": True}]}


def W(px, py):
    """A point of the 540 x 960 room pictures in world units (the camera shows 10.8 x 19.2)."""
    return [round((px - 270) / 50.0, 4), round((480 - py) / 50.0, 4), 0]


def animation(path, speed, ease, pause=0.0, **kw):
    d = {"type": "SimpleObjectAnimation", "easeType": ease, "Speed": speed, "Pause": pause, "LocalNormal": True}
    d.update(kw)
    d.update(path.fields())
    return d


def touchable(name, spr, pos, size, pivot, order, path, speed, ease, box_center, box_size, pause=0.0, dead=False,
              extra=None, children=None, **kw):
    """A prop that plays its path once when touched."""
    sr = sprite(spr, size, order, [0.55, 0.5, 0.62, 1] if dead and not spr.endswith("_dark.svg") else None)
    sr["pivot"] = pivot
    comps = [sr, {"type": "BoxCollider", "center": box_center, "size": box_size},
             animation(path, speed, ease, pause, **kw), {"type": "AnimationOnTouch"}] + (extra or [])
    return {"name": name, "position": pos, "components": comps, "children": children or []}


def lamp_path(home):
    # A nudge at the shade: it rocks on its base and settles, each swing smaller.
    p = PathRecorder(home).start()
    for turn in [8, -12, 7, -4.5, 2.3, -0.8]:
        p.move(turn=turn).insert()
    return p


def plant_path(home):
    # The leaves shiver: quick small twists with a squash and stretch.
    p = PathRecorder(home).start()
    for turn, sx, sy in [(7, 0.94, 1.08), (-12, 1.05, 0.95), (9, 0.97, 1.04), (-6, 1.02, 0.98), (2, 1, 1)]:
        p.move(turn=turn, scale=[sx, sy, 1]).insert()
    return p


def yarn_path(home):
    # Pushed to the right it rolls (one turn of 360 degrees per 276 px of floor at its size), slows,
    # rolls on a little, then comes back home. Each leg turns under 180 degrees.
    p = PathRecorder(home).start()
    for dx_px, turn in [(130, -170), (100, -130), (-115, 150), (-115, 150)]:
        p.move(dx=dx_px / 50.0, turn=turn).insert()
    return p


def duck_path(home):
    # Bobbing on the foam: up and tipped forward, down and back, smaller each time.
    p = PathRecorder(home).start()
    for dy, turn in [(0.22, 14), (-0.3, -24), (0.16, 18), (-0.12, -12), (0.04, 4)]:
        p.move(dy=dy, turn=turn).insert()
    return p


def minute_hand_path():
    # Two whole turns, a quarter at a time (each leg turns the short way).
    p = PathRecorder([0, 0, 0]).start()
    for _ in range(8):
        p.move(turn=-90).insert()
    return p


def hour_hand_path():
    p = PathRecorder([0, 0, 0], rotation=[0, 0, 60]).start()
    p.move(turn=-36).insert().move(turn=6).insert()
    return p


def props(room, dead):
    d = "_dark" if dead else ""
    out = []
    if room == "TalkRoom":
        home = W(478, 670)
        out.append(touchable("Lamp", "prop_lamp%s.svg" % d, home, [3.2, 10.8], [0.5, 0.0222], 1, lamp_path(home), 0.32,
                             "InOutSine", [0, 4.6, 0], [1.2, 9.8, 1], dead=dead, children=[lamp_glow(dead)]))
        out.append(dust_motes(dead))
        home = W(75, 826)
        out.append(touchable("Plant", "prop_plant%s.svg" % d, home, [2.56, 3.36], [0.5, 0.0357], 1, plant_path(home), 0.12,
                             "OutSine", [0, 1.5, 0], [2.4, 3.2, 1], dead=dead))
    if room == "PlayRoom":
        out.append(play_mat(dead))
        home = W(165, 848)
        out.append(touchable("Yarn", "prop_yarn%s.svg" % d, home, [1.92, 1.92], [0.5, 0.5], 1, yarn_path(home), 0.45,
                             "InOutSine", [0, 0, 0], [1.8, 1.8, 1], pause=0.08, dead=dead))
    if room == "Bathroom":
        home = W(462, 516)
        out.append(touchable("Duck", "prop_duck%s.svg" % d, home, [1.24, 0.96], [0.516, 0.1667], 1, duck_path(home), 0.28,
                             "InOutSine", [0, 0.3, 0], [1.4, 1.1, 1], dead=dead))
    if room == "Bedroom":
        out.append(ceiling_fan(dead))
        tint = [0.55, 0.5, 0.62, 1] if dead else None
        hands = [
            {"name": "HourHand", "position": [0, 0, 0], "rotation": [0, 0, 60], "components": [
                sprite("clock_hand_hour.svg", [0.35, 1.75], 1, tint),
                animation(hour_hand_path(), 0.3, "OutBack")]},
            {"name": "MinuteHand", "position": [0, 0, 0], "components": [
                sprite("clock_hand_minute.svg", [0.35, 1.75], 1, tint)]}]
        out.append(touchable("Clock", "clock_face.svg", W(80, 362), [2.3, 2.3], [0.5, 0.5], 1, minute_hand_path(), 0.2,
                             "Linear", [0, 0, 0], [2.2, 2.2, 1], UseOtherObject=True,
                             Object="Rooms/Bedroom/Clock/MinuteHand", dead=dead,
                             OnFinishAnimationNormal=[call("Rooms/Bedroom/Clock/HourHand", "SimpleObjectAnimation.Action")],
                             children=hands))
    return out


def eyes():
    # The pupils move inside the eyes painted on the cat; each eye turns towards the finger.
    out = []
    for side, x in [("L", -0.75), ("R", 0.75)]:
        out.append({"name": "Eye" + side, "position": [x, 0.81, 0], "components": [
            {"type": "EyeController", "distance": 7.0, "pupil": "Cat/Eyes/Pupil" + side, "reach": 0.18}]})
        out.append({"name": "Pupil" + side, "position": [x, 0.81, 0], "components": [
            sprite("cat_pupil.svg", [0.4, 0.5], 5)]})
    return {"name": "Eyes", "children": out}


def tail_piece(name, spr, order, color=None, active=True):
    """A piece drawn in the tail's frame: cat_tail.svg and cat_tail_dirt.svg are the 160 x 160
    square at (240, 280) of the cat's 400 x 440 picture. Its pivot is the tail's base, at
    (262, 414), put where the other pictures paint it, so at rest it lies exactly on them."""
    u = CAT_SIZE[0] / 400.0
    x0, y0, side = 240, 280, 160
    bx, by = 262, 414
    d = sprite(spr, [side * u, side * u], order, color)
    d["pivot"] = [round((bx - x0) / side, 4), round((y0 + side - by) / side, 4)]
    return {"name": name, "active": active, "position": [round((bx - 200) * u, 4), round((220 - by) * u, 4), 0],
            "components": [d]}


def tail():
    # The purring picture's tail, on its own so it can swish: behind the body, hidden until a purr.
    # What the cat wears on its tail rides it.
    piece = tail_piece("Tail", "cat_tail.svg", 4, active=False)
    piece["children"] = [{"name": "WearTail", "components": [{"type": "SpriteRenderer", "sprite": "", "enabled": False}]}]
    return piece


def touch_zones():
    """Where the cat answers a hand, in its own picture's pixels (400 x 440, centred): its head
    and the sides of its back take a stroke, its nose and belly a poke."""
    def zone(name, x0, y0, x1, y1):
        u = CAT_SIZE[0] / 400.0
        centre = [round(((x0 + x1) / 2 - 200) * u, 3), round((220 - (y0 + y1) / 2) * u, 3), 0]
        return {"name": name, "position": centre, "components": [
            {"type": "BoxCollider", "size": [round((x1 - x0) * u, 3), round((y1 - y0) * u, 3), 1]},
            {"type": "TouchZone", "cat": "Cat"}]}
    return {"name": "Touch", "children": [
        zone("Head", 80, 50, 320, 160), zone("BackL", 84, 240, 146, 410), zone("BackR", 254, 240, 316, 410),
        zone("Nose", 172, 182, 228, 224), zone("Belly", 146, 262, 254, 352)]}


def cat_touch():
    # The timings are here for tuning: speeds and distances in world units, times in seconds.
    zones = "Cat/Touch/"
    return {"type": "CatTouch", "features": "GameController", "store": "GameController", "shower": "Rooms/Bathroom",
            "body": "Cat", "face": "Cat", "eyes": "Cat/Eyes", "tail": "Cat/Tail",
            "dirt": "Cat/Dirt", "tailDirt": "Cat/Dirt/Tail",
            "purr": "Sounds/Purr", "mrrp": "Sounds/Mrrp", "hiss": "Sounds/Hiss",
            "strokeZones": [zones + "Head", zones + "BackL", zones + "BackR"],
            "pokeZones": [zones + "Nose", zones + "Belly"],
            "purringSprite": "cat_purring.svg", "annoyedSprite": "cat_annoyed.svg", "awaySprite": "cat_away.svg",
            "minStrokeSpeed": 1.5, "maxStrokeSpeed": 14.0, "strokeDistance": 0.8,
            "pokeSeconds": 0.3, "pokeDistance": 0.35,
            "stillSeconds": 0.25, "purrFade": 0.8, "purrVolume": 1.0,
            "flinchSeconds": 0.6, "pokeGap": 1.0, "pokesToHiss": 5, "awaySeconds": 2.0, "stirSeconds": 0.8,
            "eatSeconds": 1.5,
            # The tail's swish: one swing from side to side, its reach each way at a full purr,
            # and how soon a fresh stroke brings it to that reach.
            "tailSwingSeconds": 1.2, "tailDegrees": 12.0, "tailRiseSeconds": 0.4}


def dream():
    """What the third nap of a visit brings, once per device: a dream of coins, and the coins."""
    p = PathRecorder([2.1, 1.5, 0], scale=[0.2, 0.2, 1]).start()
    p.move(dy=0.25, scale=[1.08, 1.08, 1]).insert().move(dy=-0.05, scale=[1, 1, 1]).insert()
    for dy in [0.18, -0.18, 0.18, -0.18]:
        p.move(dy=dy).insert()
    p.move(dy=0.3, scale=[0.1, 0.1, 1]).insert()
    bubble = {"name": "DreamBubble", "active": False, "position": [2.1, 1.5, 0], "scale": [0.2, 0.2, 1], "components": [
        sprite("dream_bubble.svg", [4.4, 3.6], 12),
        animation(p, 0.5, "OutBack", OnFinishAnimationNormal=[call("DreamBubble", "GameObject.SetActive", False)])]}
    # The bubble is not under the night: waking the cat must not freeze it halfway.
    secret = {"name": "Dream", "components": [
        {"type": "DormirSecret", "myevent": [
            call("DreamBubble", "GameObject.SetActive", True),
            call("DreamBubble", "SimpleObjectAnimation.Action"),
            call("GameController", "StoreController.AddCoins", 50),
            call("Sounds/Buy", "AudioSource.PlayOneShot")]}]}
    return secret, bubble


def meters():
    out = []
    for name, icon, label, col, pos in [
            ("Happy", "icon_happy.svg", "Happiness", [1.0, 0.45, 0.6, 1], [24, 10 + BANNER]),
            ("Food", "icon_food.svg", "Food", [1.0, 0.7, 0.3, 1], [296, 10 + BANNER]),
            ("Clean", "icon_clean.svg", "Cleanliness", [0.35, 0.75, 1.0, 1], [24, 64 + BANNER]),
            ("Sleep", "icon_sleep.svg", "Sleep", [0.6, 0.5, 0.95, 1], [296, 64 + BANNER])]:
        # Two rows of meters, the level bar under them (level_bar).
        out.append({"name": name, "position": [pos[0], pos[1], 0],
                    "components": [rt([0, 0], [0, 0], [220, 50]), img("meter_frame.svg")],
                    "children": [
                        {"name": "Icon", "position": [6, 0, 0], "components": [rt([0, 0.5], [0, 0.5], [38, 38]), img(icon)]},
                        # The bar must stay the frame's second child.
                        {"name": "Bar", "position": [50, 0, 0], "components": [
                            rt([0, 0.5], [0, 0.5], [158, 28]), img("meter_bar.svg", col, fillAmount=1.0, fillMethod=1)]},
                        {"name": "Label", "position": [50, 0, 0], "components": [
                            rt([0, 0.5], [0, 0.5], [158, 28]), text(label, 15, (0.2, 0.12, 0.1, 1), context="meter")]}]})
    return out


def food_template(i):
    # The food turns its forward axis to the camera when picked up, which mirrors it; the sprite
    # sits on a child turned back round so it reads the right way.
    food = {"name": "Food%d" % i, "children": [
        {"name": "Sprite", "rotation": [0, 180, 0], "components": [sprite("food%d.svg" % i, [1.5, 1.5], 12, over_ui=True)]}]}
    if i == REVIVAL:
        # The food that brings the cat back leaves a trail of sparkles where it is carried, quick at
        # first, then slower, for the few seconds a carry takes.
        food["components"] = [{"type": "Spawner", "pref_Obj": "SparkleBurst",
                               "curveInterval": curve([(0, 0.05), (2, 0.09), (6, 0.2)])}]
    return food


def pantry(offered, shelf_tint=None):
    slots = []
    for i in range(FOODS):
        if i not in offered:
            continue
        col, row = (0, i) if i < 5 else (1, i - 5)
        x = 8 if col == 0 else -8
        anchor = [0, 0] if col == 0 else [1, 0]
        pivot = [0, 0] if col == 0 else [1, 0]
        slots.append({"name": "Slot%d" % i, "position": [x, 206 + BANNER + row * 116, 0],
                      "components": [rt(anchor, pivot, [104, 112]), img("pantry_slot.svg")],
                      "children": [
                          {"name": "Icon", "position": [0, -10, 0], "components": [
                              rt([0.5, 0.5], [0.5, 0.5], [70, 70]), img("food%d.svg" % i),
                              {"type": "PointerEvents",
                               "onDown": [call("GameController", "StoreController.SpawnFood", i)],
                               "onUp": [call("GameController", "StoreController.BackFood")]}]},
                          {"name": "Count", "position": [-6, 6, 0], "components": [
                              rt([1, 0], [1, 0], [40, 24]), text("0", 16, (0.35, 0.2, 0.1, 1), align=2)]},
                          {"name": "Price", "position": [0, -4, 0], "components": [
                              rt([0.5, 1], [0.5, 1], [90, 34], finger([90, 34], down=2, wide=104)), img("price_tag.svg"),
                              button([call("GameController", "StoreController.Buy", i)])],
                           "children": [
                               {"name": "Coin", "position": [8, 0, 0], "components": [rt([0, 0.5], [0, 0.5], [22, 22]), img("coin.svg")]},
                               {"name": "Label", "position": [12, 0, 0], "components": [
                                   rt([0.5, 0.5], [0.5, 0.5], [60, 30]), text(str(PRICES[i]), 17, (1, 1, 1, 1))]}]}]})
    shelves = []
    for col in (0, 1):
        rows = [(i if i < 5 else i - 5) for i in offered if (i < 5) == (col == 0)]
        if rows:
            # From behind the coin row down, so none of the room's cupboards show round the cards.
            top = 150 + BANNER if min(rows) == 0 else 198 + BANNER + min(rows) * 116
            bottom = 206 + BANNER + max(rows) * 116 + 118
            shelves.append({"name": "Shelf%s" % ("Left" if col == 0 else "Right"), "position": [0, top, 0],
                            "components": [rt([col, 0], [col, 0], [120, bottom - top]), img("pantry_shelf.svg", shelf_tint)]})
    # Number keys: 1 for the first entry, up to 9 (with Shift they buy).
    return {"name": "Pantry", "components": [{"type": "PantryKeys", "store": "GameController", "unless": DIALOG, "slots": [
        ("KitchenUI/Pantry/Slot%d" % i) if i in offered else None for i in range(FOODS)]}], "children": shelves + slots}


DIALOG = ["StartOverDialog", "Settings/Panel", "QuitDialog"]
KITCHEN = "Categories/KitchenThings/"


def death_props(dead):
    return [
        {"name": "Hand", "active": False, "position": [0, -7.5, 0], "components": [
            sprite("hand.svg", [5, 5], 11), {"type": "Animator", "controller": "hand.json"}, sound("hand.wav", awake=True)]},
        {"name": "Explosion", "active": False, "position": CAT_POS, "components": [
            sprite("explosion.svg", [8, 8], 11), {"type": "Animator", "controller": "explosion.json"},
            sound("explosion.wav", awake=True)],
         # What the blast leaves where the cat sat, shown by the explosion's animator.
         "children": [{"name": "Scorch", "active": False, "components": [sprite("scorch.svg", CAT_SIZE, 4)] + after_death(dead)},
                      black_hole()]},
        {"name": "DeadlyFlies", "position": CAT_POS, "components": [particles(
            "deadly_fly.svg", emissionRate=25, startLifetime=3, startSpeed=2, startSize=0.6, wander=12, attract=1.2,
            shapeRadius=3, playOnAwake=False, maxParticles=60, sortingOrder=12), sound("flies.wav", loop=True)]}]


def after_death(dead):
    # On a death's end picture: once it has been seen a moment, the way on to the house after the death.
    if dead:
        return []
    return [{"type": "ShownEvents", "delay": 1.5, "onShown": [call("AfterDeath", "GameObject.SetActive", True)]}]


def way_on():
    return {"name": "AfterDeath", "active": False, "components": [{"type": "Canvas", "sortingOrder": 12}], "children": [
        # Under the room's title, clear of every room's controls, so it is there whichever room the
        # player is in; solid, so it reads over the room.
        {"name": "Notice", "position": [0, 276, 0], "components": [rt([0.5, 0], [0.5, 0], [300, 106]), img("dialog_box.svg")],
         "children": [
             {"name": "Label", "position": [0, 10, 0], "components": [
                 rt([0.5, 0], [0.5, 0], [280, 32]), text("Your cat has died", 19, (1, 0.97, 0.9, 1))]},
             {"name": "GoOn", "position": [0, -12, 0], "components": [
                 rt([0.5, 1], [0.5, 1], [200, 50], finger([200, 50])), img("price_tag.svg"),
                 button([call("ToHouse", "LoadScene.GoToMain")])],
              "children": [{"name": "Label", "components": [rt([0.5, 0.5], [0.5, 0.5], [190, 40]),
                                                            text("Go on", 20, (1, 1, 1, 1))]}]}]},
        keys("KeyGoOn", ["Return", "Pad A"], ["AfterDeath/Notice/GoOn"], DIALOG)]}


def dialog(name, question, warning, answers, yes_keys, no_keys):
    # Over everything: the shade takes every press that misses the two answers, and the card is
    # solid so its words read over any room.
    buttons = []
    for key, label, x, calls in answers:
        buttons.append({"name": key, "position": [x, 52, 0], "components": [
            rt([0.5, 0.5], [0.5, 0.5], [150, 48], finger([150, 48])), img("price_tag.svg"), button(calls)],
            "children": [{"name": "Label", "components": [rt([0.5, 0.5], [0.5, 0.5], [146, 40]),
                                                          text(label, 15, (1, 1, 1, 1))]}]})
    words = [{"name": "Question", "position": [0, -58 if warning else -40, 0], "components": [
        rt([0.5, 0.5], [0.5, 0.5], [340, 36]), text(question, 24, (1, 0.97, 0.9, 1))]}]
    if warning:
        words.append({"name": "Warning", "position": [0, -18, 0], "components": [
            rt([0.5, 0.5], [0.5, 0.5], [350, 30]), text(warning, 16, (1, 0.9, 0.8, 1))]})
    return {"name": name, "active": False, "components": [{"type": "Canvas", "sortingOrder": 30}],
            "children": [
                {"name": "Shade", "components": [rt([0.5, 0.5], [0.5, 0.5], [540, 960]),
                                                 img("", [0.05, 0.03, 0.08, 0.6]), button([], click=False)]},
                {"name": "Box", "components": [rt([0.5, 0.5], [0.5, 0.5], [380, 210]), img("dialog_box.svg")],
                 "children": words + buttons},
                keys("KeyYes", yes_keys, [name + "/Box/Yes"]),
                keys("KeyNo", no_keys, [name + "/Box/No"])]}


def start_over_dialog():
    close = call("StartOverDialog", "GameObject.SetActive", False)
    return dialog("StartOverDialog", "Start over?", "Coins, food, outfits and level will go", [
        ("Yes", "Yes, start over", -84, [call("GameController", "StoreController.ClearCache"),
                                         call("ToFreshHouse", "LoadScene.LoadLevel")]),
        ("No", "No, keep them", 84, [close])], ["Y", "Return"], ["N", "Escape"])


def quit_dialog():
    # Escape in the house asks first (BackKey); a second Escape is "No".
    return dialog("QuitDialog", "Quit?", "", [
        ("Yes", "Yes, quit", -84, [call("BackKey", "QuitDialog.Quit")]),
        ("No", "No, stay", 84, [call("BackKey", "QuitDialog.Stay")])], ["Y", "Return"], ["N"])


def languages():
    """The languages of po/languages.txt: (code, name in itself)."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "po", "languages.txt")
    out = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                code, _id, _face, name = line.split(None, 3)
                out.append((code, name))
    return out


def settings_panel():
    # Over the house and its dialogs' way on, under the start-over question; the shade takes
    # every press that misses the card and closes it.
    panel = "Settings"
    ink = (0.36, 0.23, 0.16, 1)
    close = [call(panel, "SettingsPanel.Close")]
    options = []
    langs = languages()
    for i, (code, name) in enumerate(langs):
        row, col = divmod(i, 2)
        x = 0 if (i == len(langs) - 1 and len(langs) % 2) else (-106 if col == 0 else 106)
        # Rows a fingertip apart, so each takes a press of its own.
        options.append({"name": code, "position": [x, -220 + row * (FINGER + 2), 0], "components": [
            rt([0.5, 0.5], [0.5, 0.5], [196, 52], finger([196, 52])), img("price_tag.svg"),
            button([call(panel, "SettingsPanel.SetLanguage", code)])],
            "children": [{"name": "Chosen", "active": False, "components": [
                             rt([0.5, 0.5], [0.5, 0.5], [196, 52]), img("voice_chosen.svg")]},
                         {"name": "Label", "components": [rt([0.5, 0.5], [0.5, 0.5], [176, 40]),
                                                          text(name, 20, (1, 1, 1, 1), translate=False, language=code, wrap=False)]}]})

    def volume(name, icon, caption, y):
        slider = "Settings/Panel/Card/%s/Slider" % name
        return {"name": name, "position": [0, y, 0], "children": [
            {"name": "Icon", "position": [-178, 0, 0], "components": [rt([0.5, 0.5], [0.5, 0.5], [44, 44]), img(icon)]},
            {"name": "Label", "position": [-96, 0, 0], "components": [
                rt([0.5, 0.5], [0.5, 0.5], [112, 36]), text(caption, 20, ink, align=0)]},
            {"name": "Slider", "position": [96, 0, 0], "components": [
                rt([0.5, 0.5], [0.5, 0.5], [200, 48], finger([200, 48])), img("slider_track.svg", raycastTarget=True),
                {"type": "PointerEvents", "dragStep": 2, "onDown": [call(slider, "Slider.Grab")],
                 "onDrag": [call(slider, "Slider.Grab")]},
                {"type": "Slider", "fill": slider + "/Fill", "knob": slider + "/Knob", "knobFrom": -90, "knobTo": 90,
                 "onChanged": [call(panel, "SettingsPanel.ApplyVolumes")]}],
             "children": [
                 {"name": "Fill", "components": [rt([0.5, 0.5], [0.5, 0.5], [192, 20]),
                                                 img("meter_bar.svg", [1.0, 0.7, 0.3, 1], fillAmount=1.0, fillMethod=1,
                                                     raycastTarget=False)]},
                 {"name": "Knob", "position": [90, 0, 0], "components": [
                     rt([0.5, 0.5], [0.5, 0.5], [44, 44]), img("slider_knob.svg", raycastTarget=False)]}]}]}

    desktop = [
        {"name": "FullScreen", "position": [-104, 290, 0], "components": [
            rt([0.5, 0.5], [0.5, 0.5], [190, 56], finger([190, 56])), img("price_tag.svg"),
            button([call(panel, "SettingsPanel.ToggleFullScreen")])],
         "children": [{"name": "Chosen", "active": False, "components": [
                          rt([0.5, 0.5], [0.5, 0.5], [190, 56]), img("voice_chosen.svg")]},
                      {"name": "Label", "components": [rt([0.5, 0.5], [0.5, 0.5], [170, 44]),
                                                       text("Full screen", 20, (1, 1, 1, 1))]}]},
        {"name": "Quit", "position": [104, 290, 0], "components": [
            rt([0.5, 0.5], [0.5, 0.5], [190, 56], finger([190, 56])), img("button_danger.svg"),
            button([call(panel, "SettingsPanel.Quit")])],
         "children": [{"name": "Label", "components": [rt([0.5, 0.5], [0.5, 0.5], [170, 44]),
                                                       text("Quit", 20, (1, 1, 1, 1))]}]}]
    card = {"name": "Card", "components": [rt([0.5, 0.5], [0.5, 0.5], [480, 760]), img("settings_card.svg")],
            "children": [
                {"name": "Title", "position": [0, -329, 0], "components": [
                    rt([0.5, 0.5], [0.5, 0.5], [236, 50]), text("Settings", 28, (1, 1, 1, 1))]},
                {"name": "Close", "position": [204, -344, 0], "components": [
                    rt([0.5, 0.5], [0.5, 0.5], [60, 60], finger([60, 60])), img("button_close.svg"), button(close)]},
                {"name": "LanguageTitle", "position": [0, -280, 0], "components": [
                    rt([0.5, 0.5], [0.5, 0.5], [400, 32]), text("Language", 22, ink)]},
                {"name": "Languages", "children": options},
                volume("Music", "icon_music.svg", "Music", 90),
                volume("Sounds", "icon_sound.svg", "Sounds", 162)] + desktop}
    return {"name": panel, "components": [
        {"type": "Canvas", "sortingOrder": 25},
        {"type": "SettingsPanel", "panel": "Settings/Panel", "languageList": "Settings/Panel/Card/Languages",
         "musicSlider": "Settings/Panel/Card/Music/Slider", "soundSlider": "Settings/Panel/Card/Sounds/Slider",
         "fullScreenMark": "Settings/Panel/Card/FullScreen/Chosen",
         "desktopOnly": ["Settings/Panel/Card/FullScreen", "Settings/Panel/Card/Quit"]}],
        "children": [
            {"name": "Panel", "active": False, "children": [
                {"name": "Shade", "components": [rt([0.5, 0.5], [0.5, 0.5], [540, 960]),
                                                 img("", [0.05, 0.03, 0.08, 0.6]), button(close, click=False)]},
                card,
                keys("KeyClose", ["Escape"], ["Settings/Panel/Card/Close"], ["StartOverDialog"])]},
            # O opens and closes the settings, unless the start-over question is up.
            keys("KeyOpen", ["O"], on_key=[call(panel, "SettingsPanel.Toggle")], unless=["StartOverDialog", "QuitDialog"])]}


def adverts():
    # The ads object: it outlives scene loads, so a later scene's copy gives way to it. The
    # reward is paid by a piece on this object, which is still there after any scene change.
    def units(name):
        return {"Android": "mimicat/" + name, "IOS": "mimicat/ios-" + name, "AutoLoad": True}
    return {"name": "Ads", "components": [
        {"type": "AdmobManager", "TestAds": False},
        dict({"type": "Banner", "bounceScene": "Bounce", "jumperScene": "DuskDashMenu"}, **units("house-banner")),
        dict({"type": "Interstitial"}, **units("entry-interstitial"), timesToShow=3, secondsToShow=60.0),
        {"type": "RewardedSearch"}],
        "children": [
            {"name": "RewardedCoins", "components": [dict({"type": "Rewarded"}, **units("kitchen-coins"), **{
                "UserEarnedReward": [call("Ads", "RewardedSearch.Reward"),
                                     call("Ads/RewardSound", "AudioSource.PlayOneShot")]})]},
            {"name": "RewardSound", "components": [sound("reward.wav")]}]}


# The wardrobe: its tabs (a slot each, with an item of the slot as the icon) and the cards a tab shows.
SLOT_TABS = [("Hats", "wear_party_hat.svg"), ("Glasses", "wear_round_glasses.svg"), ("Neck", "wear_bow_tie.svg"),
             ("Back", "wear_fairy_wings.svg")]
WARDROBE_CARDS = 5
WARDROBE_PROP = ((78, 540), (150, 236))  # centre and size in room pixels, where the bedside table stood
PANEL = "BedroomUI/WardrobePanel"
GIFT_AT = (52, 606)  # the present on the living room's sofa, clear of the lamp and the plant
CREAM = (1, 0.97, 0.9, 1)
BROWN = (0.36, 0.23, 0.16, 1)


def wardrobe_card(k):
    card = PANEL + "/Cards/Card%d" % k

    def tag(name, sprite, label, size, active=False, extra=None, children=()):
        return {"name": name, "active": active, "position": [0, -16, 0],
                "components": [rt([0.5, 1], [0.5, 0.5], [86, 28]), img(sprite)] + (extra or []),
                "children": list(children) + [{"name": "Label", "components": [
                    rt([0.5, 0.5], [0.5, 0.5], [82, 26]), text(label, size, (1, 1, 1, 1))]}]}
    price = tag("Price", "price_tag.svg", "0", 15, True, [{"type": "CanvasGroup"}],
                [{"name": "Coin", "position": [6, 0, 0], "components": [rt([0, 0.5], [0, 0.5], [20, 20]), img("coin.svg")]}])
    price["children"][-1]["position"] = [10, 0, 0]
    lock = tag("Lock", "wardrobe_lock.svg", "Level 1", 13)
    lock["children"][-1]["position"] = [8, 0, 0]  # clear of the padlock
    lock["children"][-1]["components"][-1]["format"] = "Level %s"  # the code writes the level
    return {"name": "Card%d" % k, "position": [12 + k * 102, 52, 0], "components": [
        rt([0, 0], [0, 0], [96, 118]), img("pantry_slot.svg"), button([call("BedroomUI/WardrobeButton", "Wardrobe.Choose", k)])],
        "children": [
            {"name": "Worn", "active": False, "components": [rt([0.5, 0.5], [0.5, 0.5], [104, 126]), img("wardrobe_worn.svg")]},
            {"name": "Icon", "position": [0, 38, 0], "components": [rt([0.5, 0], [0.5, 0.5], [62, 62]), img("")]},
            # The code writes the item's name (and the level on the lock).
            {"name": "Name", "position": [0, 76, 0], "components": [rt([0.5, 0], [0.5, 0.5], [94, 18]),
                                                                   text("Party hat", 12, BROWN)]},
            price, tag("Wear", "price_tag.svg", "Wear", 15), tag("TakeOff", "button_danger.svg", "Take off", 13),
            lock]}


def wardrobe(dead):
    """The wardrobe in the bedroom and its panel: a tab a slot, the slot's items on cards. A tap on
    the wardrobe (or W) opens and closes it; 1 to 5 take the cards, Left and Right the tabs."""
    (cx, cy), (w, h) = WARDROBE_PROP
    tabs = []
    for k, (label, icon) in enumerate(SLOT_TABS):
        # A fingertip's press reaches up over the panel's edge, clear of the cards below.
        tabs.append({"name": "Tab%d" % k, "position": [8 + k * 112, 8, 0], "components": [
            rt([0, 0], [0, 0], [108, 38], finger([108, 38], down=-14)), img("wardrobe_tab.svg"),
            button([call("BedroomUI/WardrobeButton", "Wardrobe.ShowSlot", k)])],
            "children": [
                {"name": "Chosen", "active": k == 0, "components": [rt([0.5, 0.5], [0.5, 0.5], [108, 38]), img("wardrobe_tab_chosen.svg")]},
                {"name": "Icon", "position": [6, 0, 0], "components": [rt([0, 0.5], [0, 0.5], [30, 30]), img(icon)]},
                {"name": "Label", "position": [18, 0, 0], "components": [
                    rt([0.5, 0.5], [0.5, 0.5], [72, 30]), text(label, 15, BROWN, context="wardrobe tab")]}]})
    close = {"name": "Close", "position": [-8, 8, 0], "components": [
        rt([1, 0], [1, 0], [38, 38], finger([38, 38], down=-10)), img("button_close.svg"),
        button([call("BedroomUI/WardrobeButton", "Wardrobe.Close")])]}
    panel = {"name": "WardrobePanel", "active": False, "position": [0, 270, 0], "components": [
        rt([0.5, 0], [0.5, 0], [528, 180]), img("wardrobe_panel.svg")],
        "children": [{"name": "Tabs", "children": tabs}, close,
                     {"name": "Cards", "children": [wardrobe_card(k) for k in range(WARDROBE_CARDS)]}] + [
                     keys("KeyCard%d" % (k + 1), [str(k + 1)], [PANEL + "/Cards/Card%d" % k]) for k in range(WARDROBE_CARDS)] + [
                     keys("KeyPreviousSlot", ["Left"], on_key=[call("BedroomUI/WardrobeButton", "Wardrobe.PreviousSlot")]),
                     keys("KeyNextSlot", ["Right"], on_key=[call("BedroomUI/WardrobeButton", "Wardrobe.NextSlot")]),
                     keys("KeyClose", ["Escape"], [PANEL + "/Close"])]}
    control = {"name": "WardrobeButton", "position": [cx, cy, 0], "components": [
        rt([0, 0], [0.5, 0.5], [w, h]), img("", [1, 1, 1, 0]), button([call("BedroomUI/WardrobeButton", "Wardrobe.Toggle")]),
        {"type": "Wardrobe", "panel": PANEL, "cards": [PANEL + "/Cards/Card%d" % k for k in range(WARDROBE_CARDS)],
         "tabMarks": [PANEL + "/Tabs/Tab%d/Chosen" % k for k in range(len(SLOT_TABS))],
         "hideWhileOpen": ["BedroomUI/SleepButton", "BedroomUI/WakeButton", "BedroomUI/Title"],
         "prop": "Rooms/Bedroom/Wardrobe", "closedSprite": "wardrobe_closed.svg", "openSprite": "wardrobe_open.svg",
         "doorSound": "Sounds/Door", "buySound": "Sounds/Buy", "wearSound": "Sounds/Wear"}],
        "children": [{"name": "Badge", "position": [0, h / 2 + 4, 0], "components": [
            rt([0.5, 0.5], [0.5, 0.5], [118, 34]), img("price_tag.svg"), text("Wardrobe", 16, (1, 1, 1, 1))]}]}
    return control, panel, keys("KeyWardrobe", ["W"], ["BedroomUI/WardrobeButton"], DIALOG)


def daily_gift():
    """Today's present on the sofa: a tap (or G) opens it."""
    x, y = GIFT_AT
    return {"name": "DailyGift", "components": [
        {"type": "DailyGift", "box": "TalkRoomUI/DailyGift/Box", "boxSprite": "Rooms/TalkRoom/Gift",
         "closedSprite": "gift_box.svg", "openSprite": "gift_box_open.svg", "coinBurst": "GiftCoins",
         "sound": "Sounds/Gift", "notice": "Notice", "openSeconds": 1.2}],
        "children": [{"name": "Box", "active": False, "position": [x, y, 0], "components": [
            rt([0, 0], [0.5, 0.5], [84, 84]), img("", [1, 1, 1, 0]),
            button([call("TalkRoomUI/DailyGift", "DailyGift.Open")], click=False)]},
            keys("KeyGift", ["G"], ["TalkRoomUI/DailyGift/Box"], DIALOG)]}


def level_bar():
    # Along the foot of the meters' panel: the level on a star, then the bar of experience.
    return {"name": "Level", "position": [24, 120 + BANNER, 0], "components": [
        rt([0, 0], [0, 0], [492, 26]),
        {"type": "LevelBar", "bar": "HUD/Level/Frame/Bar", "label": "HUD/Level/Label", "burst": "Effects/LevelUp",
         "sound": "Sounds/LevelUp", "notice": "Notice"}],
        "children": [
            {"name": "Frame", "position": [122, 0, 0], "components": [rt([0, 0.5], [0, 0.5], [370, 22]), img("level_bar_frame.svg")],
             "children": [{"name": "Bar", "position": [4, 0, 0], "components": [
                 rt([0, 0.5], [0, 0.5], [362, 14]), img("meter_bar.svg", [1.0, 0.82, 0.3, 1], fillAmount=0.0, fillMethod=1)]}]},
            {"name": "Star", "position": [0, 0, 0], "components": [rt([0, 0.5], [0, 0.5], [34, 34]), img("level_star.svg")]},
            {"name": "Label", "position": [38, 0, 0], "components": [rt([0, 0.5], [0, 0.5], [84, 24]),
                                                                    text("Level 1", 15, CREAM, align=0, fmt="Level %s")]}]}


def notice():
    # Over the house, under the meters and clear of the rooms' controls at the sides: a level
    # reached, a gift opened.
    return {"name": "Notice", "components": [{"type": "Canvas", "sortingOrder": 20},
                                             {"type": "Notice", "card": "Notice/Card", "title": "Notice/Card/Title",
                                              "line": "Notice/Card/Line", "fade": "Notice/Card", "seconds": 3.0}],
            "children": [{"name": "Card", "active": False, "position": [0, 326, 0], "components": [
                rt([0.5, 0], [0.5, 0.5], [320, 96]), img("notice_card.svg"), {"type": "CanvasGroup"}],
                "children": [
                    # The code writes both lines, the title through a format it names.
                    {"name": "Title", "position": [0, -14, 0], "components": [
                        rt([0.5, 0.5], [0.5, 0.5], [300, 40]), text("Level 2!", 28, (1, 0.88, 0.4, 1), fmt="Level %s!")]},
                    {"name": "Line", "position": [0, 22, 0], "components": [rt([0.5, 0.5], [0.5, 0.5], [300, 26]),
                                                                           text("Your cat is growing up", 16, CREAM)]}]}]}


def scene(dead):
    suffix = "_dark" if dead else ""
    objects = []
    objects.append({"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
                    "components": [{"type": "Camera", "orthographic": True, "orthographicSize": 9.6,
                                    "backgroundColor": [0.12, 0.1, 0.14, 1], "keepShape": [9, 16]},
                                   {"type": "AudioListener"}]})
    rooms = []
    for i, (n, s, _) in enumerate(ROOMS):
        comps = [sprite(s + suffix + ".svg", [10.8, 19.2], 0)]
        if n == "Bathroom":
            comps.append({"type": "ShowerController", "calcetin": "Sock", "bubblesParent": "Bubbles", "bubble": "Bubble",
                          "water": "Rooms/Bathroom/ShowerHead/Water", "WaterButton": "BathroomUI/WaterOn",
                          "CutWatterButton": "BathroomUI/WaterOff"})
        if n == "TalkRoom":
            comps.append({"type": "TalkingController"})
        room = {"name": n, "active": i == TALK, "components": comps, "children": props(n, dead)}
        if n == "PlayRoom":
            # The toy arcade stands over the cabinet painted in the room; a tap on it opens the bounce game.
            room["children"].append({"name": "Arcade", "position": [-4.02, -0.62, 0], "components": [
                sprite("arcade.svg", [3.0, 7.0], 1, [0.55, 0.5, 0.62, 1] if dead else None)]})
            # The jumpers' toys: a little running track on the wall and a rope ladder hung from a peg.
            for name, spr, (px, py), (w, h) in JUMPER_ENTRIES:
                room["children"].append({"name": name, "position": [(px - 270) / 50, (480 - py) / 50, 0], "components": [
                    sprite(spr, [w / 50, h / 50], 1, [0.55, 0.5, 0.62, 1] if dead else None)]})
        if n == "TalkRoom":
            # Today's gift, shown by the DailyGift while it waits.
            room["children"].append({"name": "Gift", "active": False, "position": W(*GIFT_AT), "components": [
                sprite("gift_box.svg", [1.68, 1.68], 3)]})
        if n == "Bedroom":
            (cx, cy), (w, h) = WARDROBE_PROP
            room["children"].append({"name": "Wardrobe", "position": W(cx, cy), "components": [
                sprite("wardrobe_closed.svg", [w / 50, h / 50], 1, [0.55, 0.5, 0.62, 1] if dead else None)]})
        if n == "Bathroom":
            room["children"].append({"name": "ShowerHead", "position": [1.4, SHOWER_Y, 0], "components": [
                sprite("shower_head.svg", [3.0, 3.75], 2),
                {"type": "Shower", "On": False, "effect": "Rooms/Bathroom/ShowerHead/Spray", "aud": "Rooms/Bathroom/ShowerHead/Spray"},
                {"type": "Animator", "controller": "shower.json"}],
                "children": [
                    {"name": "Water", "active": False, "position": [-1.4, -6.9, 0], "components": [
                        sprite("water.svg", [5.2, 11.0], 9, [1, 1, 1, 0.8]), sound("water.wav", loop=True, awake=True, volume=0.7, fade_in=0.15)]},
                    {"name": "Spray", "position": [0, -1.2, 0], "components": [
                        particles("bubble.svg", emissionRate=30, startLifetime=1.2, startSpeed=0.4, startSize=0.35,
                                  gravity=[0, -9, 0], shapeRadius=0.6, playOnAwake=False, maxParticles=60, sortingOrder=9,
                                  startColor=[0.8, 0.9, 1, 0.9], endColor=[0.8, 0.9, 1, 0]),
                        sound("water.wav", loop=True, volume=0.5, fade_in=0.15)]}]})
        rooms.append(room)
    objects.append({"name": "Rooms", "children": rooms})
    categories = [{"name": n + "Things", "active": i == TALK, "children": []} for i, (n, _, _) in enumerate(ROOMS)]
    # The deaths' props and lasting sounds belong to the kitchen, where they happen: leaving the
    # room hides them and stops their sound.
    categories[0]["children"] += death_props(dead)
    objects.append({"name": "Categories", "children": categories})
    # After a death the house shows the cat as it was left (the skeleton instead, after the flies).
    look = ("cat_dead.svg", "cat_dead.svg") if dead else ("cat.svg", "cat_sleeping.svg")
    cat = {"name": "Cat", "tag": "cat", "position": CAT_POS, "components": [
        sprite(look[0], CAT_SIZE, 5),
        dict({"type": "CatLook", "body": "Cat", "awakeSprite": look[0], "sleepingSprite": look[1],
              "dirt": None if dead else "Cat/Dirt", "night": "Night", "features": "GameController"},
             **({} if dead else {"eyes": "Cat/Eyes", "hungrySprite": "cat_hungry.svg", "dirtySprite": "cat_dirty.svg",
                                 "sleepySprite": "cat_sleepy.svg", "sadSprite": "cat_sad.svg", "low": 0.3,
                                 "mouth": "Cat/Mouth"})),
        {"type": "Animator", "controller": "cat_body_still.json" if dead else "cat_body.json"},
        {"type": "ChangeAnimation", "isCharacter": True},
        # A tall box: the sock floats just in front of the camera, far from the cat's own depth.
        {"type": "BoxCollider", "center": [0, 0, -5], "size": [4.4, 5.6, 20]}]
        # A dead cat answers no hand.
        + ([] if dead else [cat_touch()])
        # What it wears, on whichever of its pictures shows: the broken-bones one over the body.
        + [outfit.house("Cat", ["Cat/Dead", "Cat"], ["cat_dead.svg"] if dead else LIVING_PICTURES,
                        tail=None if dead else "Cat/Tail/WearTail")],
        "children": [
            *([] if dead else [tail(), eyes(), touch_zones()]),
            *outfit.mounts("Cat"),
            # The broken-bones death's end picture, shown by the body's animator.
            {"name": "Dead", "active": False, "components": [sprite("cat_dead.svg", CAT_SIZE, 5)] + after_death(dead)},
            # The tail's smudge is a piece of its own, turned with the purring tail (by CatTouch).
            dict({"name": "Dirt", "components": [sprite("cat_dirty_overlay.svg", CAT_SIZE, 6, [1, 1, 1, 0])]},
                 **({} if dead else {"children": [tail_piece("Tail", "cat_tail_dirt.svg", 6, [1, 1, 1, 0])]})),
            {"name": "Mouth", "components": [sprite("cat_mouth_open.svg", CAT_SIZE, 7, [1, 1, 1, 0]),
                                             {"type": "Animator", "controller": "cat_mouth.json"},
                                             {"type": "ChangeAnimation"}]},
            {"name": "MouthPos", "position": [0, 0.08, 0]},
            {"name": "Flies", "position": [0, 0.8, 0], "components": [particles(
                "fly.svg", emissionRate=0, startLifetime=2.5, startSpeed=1.6, startSize=0.55, startColor=[1, 1, 1, 1],
                endColor=[1, 1, 1, 0.6], maxParticles=12, shapeRadius=2.6, wander=9, attract=1.4, sortingOrder=8)]},
            {"name": "FliesLow", "position": [0, -1.6, 0], "components": [particles(
                "fly.svg", emissionRate=0, startLifetime=2.0, startSpeed=1.2, startSize=0.45, startColor=[1, 1, 1, 1],
                endColor=[1, 1, 1, 0.5], maxParticles=8, shapeRadius=2.2, wander=8, attract=1.8, sortingOrder=8)]}]}
    objects.append(cat)
    objects.append({"name": "Skeleton", "active": False, "position": CAT_POS,
                    "components": [sprite("skeleton.svg", CAT_SIZE, 5)] + after_death(dead)
                    + [outfit.house("Skeleton", ["Skeleton"], ["skeleton.svg"])], "children": outfit.mounts("Skeleton")})
    objects.append({"name": "Tomb", "active": False, "position": [3.4, -6.2, 0], "components": [sprite("tomb.svg", [2.2, 2.64], 4)]})
    objects.append({"name": "Effects", "position": CAT_POS, "children": [
        {"name": "Crumbs", "position": [0, 0.1, 0], "components": [particles(
            "crumb.svg", emissionRate=0, burstCount=14, startLifetime=0.7, startSpeed=3, startSize=0.3,
            gravity=[0, -12, 0], shapeRadius=0.2, playOnAwake=False, looping=False, duration=0.1, sortingOrder=12,
            startColor=[1, 1, 1, 1], endColor=[1, 1, 1, 0])]},
        {"name": "Revive", "active": False, "components": [particles(
            "sparkle.svg", emissionRate=40, startLifetime=1.5, startSpeed=2.5, startSize=0.5, shapeRadius=2.5,
            gravity=[0, 2, 0], maxParticles=80, sortingOrder=12, startColor=[1, 0.95, 0.6, 1], endColor=[1, 0.8, 0.3, 0]),
            sound("revive.wav", awake=True)]},
        # A new level: stars burst round the cat.
        {"name": "LevelUp", "position": [0, 1.0, 0], "components": [particles(
            "sparkle.svg", emissionRate=0, burstCount=28, startLifetime=1.1, startSpeed=4.2, startSize=0.55, shapeRadius=1.2,
            gravity=[0, -1.5, 0], playOnAwake=False, looping=False, duration=0.1, maxParticles=40, sortingOrder=13,
            startColor=[1, 0.9, 0.45, 1], endColor=[1, 0.6, 0.9, 0])]}]})
    # The daily gift's coins, springing from the box on the sofa.
    objects.append({"name": "GiftCoins", "position": W(*GIFT_AT), "components": [particles(
        "coin.svg", emissionRate=0, burstCount=14, startLifetime=0.9, startSpeed=5.5, startSize=0.5, shapeRadius=0.3,
        gravity=[0, -14, 0], playOnAwake=False, looping=False, duration=0.1, maxParticles=20, sortingOrder=14,
        startColor=[1, 1, 1, 1], endColor=[1, 1, 1, 0])]})
    objects.append({"name": "Sounds", "children": [
        {"name": "Bite", "components": [sound("bite.wav")]},
        {"name": "Buy", "components": [sound("buy.wav")]},
        {"name": "Bones", "components": [sound("bones.wav")]},
        {"name": "Scream", "components": [sound("scream.wav")]},
        {"name": "Click", "components": [sound("click.wav", volume=0.75)]},
        {"name": "Meow", "components": [sound("meow.wav")]},
        {"name": "LevelUp", "components": [sound("levelup.wav")]},
        {"name": "Gift", "components": [sound("gift.wav")]},
        {"name": "Wear", "components": [sound("wear.wav")]},
        {"name": "Door", "components": [sound("door.wav")]},
        *([] if dead else [{"name": "Purr", "components": [sound("purr.wav", loop=True, volume=0)]},
                           {"name": "Mrrp", "components": [sound("mrrp.wav", volume=0.9)]},
                           {"name": "Hiss", "components": [sound("hiss.wav", volume=0.9)]},
                           {"name": "Keep", "components": [sound("keep.wav")]}])]})
    objects.append({"name": "Bubbles"})
    secret, bubble = dream()
    objects.append({"name": "Night", "active": False, "components": [sprite("dark_overlay.svg", [10.8, 19.2], 1)],
                    "children": [secret]})
    objects.append(bubble)
    offered = [7] if dead else list(range(FOODS))
    game = [
        {"type": "FeaturesController",
         "Happy": "HUD/Meters/Happy", "Food": "HUD/Meters/Food", "Clean": "HUD/Meters/Clean", "Sleep": "HUD/Meters/Sleep",
         "ReducerHappy": 0.01, "ReducerFood": 0.012, "ReducerClean": 0.008, "ReducerSleep": 0.006,
         "categorys": ["Categories/" + n + "Things" for n, _, _ in ROOMS],
         "Rooms": ["Rooms/" + n for n, _, _ in ROOMS],
         "canvas": [n + "UI" for n, _, _ in ROOMS],
         "flies": ["Cat/Flies", "Cat/FliesLow"]},
        {"type": "StoreController", "fc": "GameController", "moneyTMP": "HUD/Coins/Label",
         "mouthanimator": "Cat/Mouth", "characterAnimator": "Cat", "MouthPos": "Cat/MouthPos", "Skelet": "Skeleton",
         "bitesound": "Sounds/Bite", "buySound": "Sounds/Buy", "biteParticles": "Effects/Crumbs",
         "letalFlies": KITCHEN + "DeadlyFlies", "CharacterExplosionAnim": KITCHEN + "Explosion",
         "HandAnimation": KITCHEN + "Hand",
         "characterKidchen": "Cat",
         "food": [("Food%d" % i) if i in offered else None for i in range(FOODS)],
         "amounts": [("KitchenUI/Pantry/Slot%d/Count" % i) if i in offered else None for i in range(FOODS)],
         "prices": PRICES, "foodCount": [0] * FOODS,
         "breakBonesClip": "Sounds/Bones", "letalFliesSound": KITCHEN + "DeadlyFlies", "demonScream": "Sounds/Scream",
         "revivirParticles": "Effects/Revive",
         # The microphone buttons go too: a dead cat does not listen.
         "onDieObjects": ["KitchenUI/Pantry", "Cat/Mouth"] + ([] if dead else ["TalkRoomUI/MicOn", "TalkRoomUI/MicOff",
                                                                 "RepeatKeeper", "TalkRoomUI/SaveRepeat",
                                                                 "TalkRoomUI/SaveVideo"]),
         "camera": "Main Camera", "foodDistance": 9.7}]
    if not dead:
        game.append({"type": "LevelController", "Tumba": "Tomb"})
    else:
        game.append({"type": "ShowIfStored", "key": "tumba", "target": "Tomb"})
    objects.append({"name": "GameController", "components": game})
    if not dead:
        # The cat's ears and its own voice. The talking room's microphone button listens while
        # it is on screen (below), so the cat hears nothing in the other rooms.
        objects.append({"name": "SpeechRepeater", "components": [
            {"type": "AdvancedSpeechRepeater", "isDontDestroyOnLoad": False,
             "config": {"sampleRate": 44100, "voiceDetectionThreshold": 0.20000000298023224,
                        "useVolumeMultiplier": False, "audioVolumeMultiplier": 1.0, "delayBeforeStartListening": 1.0},
             "audioConfig": {"volume": 1.0, "pitch": 1.6, "currentAudioMixerOutputType": 0,
                             "outputs": [{"audioMixerOutputType": 0, "mixer": "DEFAULT"},
                                         {"audioMixerOutputType": 1, "mixer": "ROBOT"},
                                         {"audioMixerOutputType": 2, "mixer": "TEENAGER"}]},
             "OnStartRecord": [call("Cat", "ChangeAnimation.ChangeAnim", 4)],
             "OnEndRecord": [call("Cat", "ChangeAnimation.ChangeAnim", 1)],
             "OnStartTalking": [call("Cat/Mouth", "ChangeAnimation.ChangeAnim", 2)],
             "OnEndTalking": [call("Cat/Mouth", "ChangeAnimation.ChangeAnim", 0)]}]})
        # Keeps the last repeat as a sound file, and as a video of the room while the cat said it;
        # each button shows once there is one to keep.
        objects.append({"name": "RepeatKeeper", "components": [
            {"type": "RepeatSaver", "repeater": "SpeechRepeater", "button": "TalkRoomUI/SaveRepeat",
             "note": "TalkRoomUI/SavedNote", "noteText": "TalkRoomUI/SavedNote/Label", "sound": "Sounds/Keep"},
            {"type": "RepeatVideoSaver", "repeater": "SpeechRepeater", "button": "TalkRoomUI/SaveVideo",
             "note": "TalkRoomUI/SavedNote", "noteText": "TalkRoomUI/SavedNote/Label", "sound": "Sounds/Keep"}]})
    objects.append({"name": "ToBounce", "components": [{"type": "LoadScene", "sceneName": "Bounce"}]})
    objects.append({"name": "ToDuskDash", "components": [{"type": "LoadScene", "sceneName": "DuskDashMenu"}]})
    objects.append({"name": "ToGallery", "components": [{"type": "DemoScript", "scene": "EffectsGallery",
                                                         "loadToColor": [1, 0.96, 0.88, 1]}]})
    objects.append({"name": "ToDuskClimb", "components": [{"type": "LoadScene", "sceneName": "DuskClimbMenu"}]})
    objects.append({"name": "ToHouse", "components": [{"type": "LoadScene"}]})
    # A fresh start is the living cat's house, whichever house asked for it.
    objects.append({"name": "ToFreshHouse", "components": [{"type": "LoadScene", "sceneName": "Main1"}]})
    objects.append({"name": "SceneExit", "components": [{"type": "SceneLink", "scene": "Main1",
                                                         "onLeave": [call("GameController", "FeaturesController.saveValues")]}]})
    for i, (n, _, title) in enumerate(ROOMS):
        children = [{"name": "Title", "position": [0, 160 + BANNER, 0], "components": [
            rt([0.5, 0], [0.5, 0], [260, 40]), img("panel.svg", [1, 1, 1, 0.9]), text(title, 22, (1, 0.97, 0.9, 1))]}]
        if n == "Kitchen":
            children.append(pantry(offered, [0.55, 0.5, 0.62, 1] if dead else None))
        if n == "Bedroom":
            for bname, icon, label, op, y in [("SleepButton", "button_sleep.svg", "Sleep", "sleep", 448),
                                              ("WakeButton", "button_wake.svg", "Wake up", "WakeUp", 596)]:
                calls = [call("GameController", "FeaturesController." + op)]
                if op == "WakeUp":
                    calls.append(call("Sounds/Meow", "AudioSource.PlayOneShot"))
                children.append({"name": bname, "position": [-66, y, 0], "components": [
                    rt([1, 0], [0.5, 0.5], [100, 100]), img(icon), button(calls)],
                    "children": [{"name": "Label", "position": [0, 62, 0], "components": [
                        rt([0.5, 0.5], [0.5, 0.5], [108, 32]), img("panel.svg", [1, 1, 1, 1]),
                        text(label, 17, (1, 0.97, 0.9, 1))]}]})
            children.extend(wardrobe(dead))
            # Space puts the cat to bed, or wakes it when it sleeps.
            space = keys("KeySpace", ["Space", "Pad A"], on_key=[call("BedroomUI/KeySpace", "SleepSwitch.Toggle")], unless=DIALOG)
            space["components"].append({"type": "SleepSwitch", "features": "GameController",
                                        "sleepButton": "BedroomUI/SleepButton", "wakeButton": "BedroomUI/WakeButton"})
            children.append(space)
        if n == "TalkRoom":
            children.append(daily_gift())
        if n == "TalkRoom" and not dead:
            # The cat listens exactly while the "on" button is on screen: shown with the room,
            # hidden when the room is left or the player switches the microphone off.
            children.append({"name": "MicOn", "position": [0, -72, 0], "components": [
                rt([0.5, 1], [0.5, 0.5], [96, 96]), img("button_mic_on.svg"), button([
                    call("TalkRoomUI/MicOff", "GameObject.SetActive", True),
                    call("TalkRoomUI/MicOn", "GameObject.SetActive", False)]),
                {"type": "ShownEvents",
                 "onShown": [call("SpeechRepeater", "AdvancedSpeechRepeater.StartListening")],
                 "onHidden": [call("SpeechRepeater", "AdvancedSpeechRepeater.StopListening")]}]})
            children.append({"name": "MicOff", "active": False, "position": [0, -72, 0], "components": [
                rt([0.5, 1], [0.5, 0.5], [96, 96]), img("button_mic_off.svg"), button([
                    call("TalkRoomUI/MicOn", "GameObject.SetActive", True),
                    call("TalkRoomUI/MicOff", "GameObject.SetActive", False)])]})
            children.append(keys("KeyMic", ["M", "Pad A"], ["TalkRoomUI/MicOn", "TalkRoomUI/MicOff"], DIALOG))
            # Beside the microphone: keeps what the cat just said (shown by the RepeatSaver).
            children.append({"name": "SaveRepeat", "active": False, "position": [124, -84, 0], "components": [
                rt([0.5, 1], [0.5, 0.5], [84, 84]), img("button_save.svg"),
                button([call("RepeatKeeper", "RepeatSaver.Save")])],
                "children": [{"name": "Label", "position": [0, 50, 0], "components": [
                    rt([0.5, 0.5], [0.5, 0.5], [84, 28]), img("panel.svg", [1, 1, 1, 1]),
                    text("Save", 15, (1, 0.97, 0.9, 1))]}]})
            children.append({"name": "SavedNote", "active": False, "position": [0, 420, 0], "components": [
                rt([0.5, 0], [0.5, 0.5], [220, 44]), img("panel.svg", [1, 1, 1, 0.95])],
                "children": [{"name": "Label", "components": [rt([0.5, 0.5], [0.5, 0.5], [210, 36]),
                                                              text("Saved!", 20, (1, 0.97, 0.9, 1))]}]})
            children.append(keys("KeySave", ["S"], ["TalkRoomUI/SaveRepeat"], DIALOG))
            # On the microphone's other side: keeps the repeat as a video (the RepeatVideoSaver shows it).
            children.append({"name": "SaveVideo", "active": False, "position": [-124, -84, 0], "components": [
                rt([0.5, 1], [0.5, 0.5], [84, 84]), img("button_video.svg"),
                button([call("RepeatKeeper", "RepeatVideoSaver.Save")])],
                "children": [{"name": "Label", "position": [0, 50, 0], "components": [
                    rt([0.5, 0.5], [0.5, 0.5], [84, 28]), img("panel.svg", [1, 1, 1, 1]),
                    text("Video", 15, (1, 0.97, 0.9, 1))]}]})
            children.append(keys("KeyVideo", ["V"], ["TalkRoomUI/SaveVideo"], DIALOG))
            voices = [("VoiceCat", "Cat"), ("VoiceRobot", "Robot"), ("VoiceTeen", "Teen")]
            for k, (vname, label) in enumerate(voices):
                chosen = [call("TalkRoomUI/%s/Chosen" % other, "GameObject.SetActive", other == vname) for other, _ in voices]
                children.append(keys("Key" + vname, [str(k + 1)], ["TalkRoomUI/" + vname], DIALOG))
                # A fingertip apart, so each takes a press of its own.
                children.append({"name": vname, "position": [-8, 214 + BANNER + k * (FINGER + 2), 0], "components": [
                    rt([1, 0], [1, 0], [100, 40], finger([100, 40])), img("price_tag.svg"),
                    button([call("SpeechRepeater", "AdvancedSpeechRepeater.SetVoiceType", k)] + chosen)],
                    "children": [{"name": "Chosen", "active": k == 0, "components": [
                                     rt([0.5, 0.5], [0.5, 0.5], [100, 40]), img("voice_chosen.svg")]},
                                 {"name": "Label", "components": [rt([0.5, 0.5], [0.5, 0.5], [96, 34]),
                                                                  text(label, 17, (1, 1, 1, 1))]}]})
        if n == "PlayRoom":
            children.append({"name": "PlayBounce", "position": [69, 511, 0], "components": [
                rt([0, 0], [0.5, 0.5], [150, 350]), img("", [1, 1, 1, 0]),
                button([call("ToBounce", "LoadScene.LoadLevel")])],
                # The badge stands above the toy: a press on it opens the game too.
                "children": [{"name": "Badge", "position": [0, -196, 0], "components": [
                    rt([0.5, 0.5], [0.5, 0.5], [120, 40], finger([120, 40])), img("price_tag.svg"),
                    text("Play!", 18, (1, 1, 1, 1)),
                    button([call("ToBounce", "LoadScene.LoadLevel")])]}]})
            for (name, _, (px, py), (w, h)), (play, to, badge_y) in zip(
                    JUMPER_ENTRIES, [("PlayDash", "ToDuskDash", -78), ("PlayClimb", "ToDuskClimb", -52)]):
                children.append({"name": play, "position": [px, py, 0], "components": [
                    rt([0, 0], [0.5, 0.5], [w, h], finger([w, h])), img("", [1, 1, 1, 0]),
                    button([call(to, "LoadScene.LoadLevel")])],
                    "children": [{"name": "Badge", "position": [0, badge_y, 0], "components": [
                        rt([0.5, 0.5], [0.5, 0.5], [96, 34], finger([96, 34])), img("price_tag.svg"),
                        text("Play!", 16, (1, 1, 1, 1)),
                        button([call(to, "LoadScene.LoadLevel")])]}]})
            children.append(keys("KeyPlay", ["Space", "Pad A"], ["PlayRoomUI/PlayBounce"], DIALOG))
            children.append(keys("KeyDash", ["J"], ["PlayRoomUI/PlayDash"], DIALOG))
            children.append(keys("KeyClimb", ["L"], ["PlayRoomUI/PlayClimb"], DIALOG))
            children.append(keys("KeyStartOver", ["R"], ["PlayRoomUI/StartOver"], DIALOG))
            # The way to the effects gallery: a small round control under the toy shelf, clear of the toys.
            children.append({"name": "Effects", "position": [-58, 352, 0], "components": [
                rt([1, 0], [0.5, 0.5], [68, 68]), img("button_effects.svg"),
                button([call("ToGallery", "DemoScript.GoFade")])]})
            children.append(keys("KeyGallery", ["E"], ["PlayRoomUI/Effects"], DIALOG))
            # Asks first (StartOverDialog), then forgets every stored setting and opens the house anew.
            children.append({"name": "StartOver", "position": [0, -60, 0], "components": [
                rt([0.5, 1], [0.5, 0.5], [156, 46], finger([156, 46])), img("button_danger.svg"),
                button([call("StartOverDialog", "GameObject.SetActive", True)])],
                "children": [{"name": "Label", "components": [rt([0.5, 0.5], [0.5, 0.5], [150, 36]),
                                                              text("Start over", 18, (1, 1, 1, 1))]}]})
        if n == "Bathroom":
            children.append({"name": "TakeSock", "position": [-120, -72, 0], "components": [
                rt([0.5, 1], [0.5, 0.5], [100, 100]), img("button_take_sock.svg"),
                {"type": "PointerEvents", "dragStep": 14,
                 "onDown": [call("Rooms/Bathroom", "ShowerController.Spawncalcetin")],
                 "onDrag": [call("Rooms/Bathroom", "ShowerController.spawnBubbles")],
                 "onUp": [call("Rooms/Bathroom", "ShowerController.dropCalcetin")]}]})
            children.append({"name": "WaterOn", "position": [0, -72, 0], "components": [
                rt([0.5, 1], [0.5, 0.5], [100, 100]), img("button_water_on.svg"), button([
                    call("Rooms/Bathroom", "ShowerController.OpenWater"),
                    call("Rooms/Bathroom/ShowerHead/Water", "GameObject.SetActive", True),
                    call("BathroomUI/WaterOff", "GameObject.SetActive", True),
                    call("BathroomUI/WaterOn", "GameObject.SetActive", False)])]})
            children.append(keys("KeySpace", ["Space", "Pad A"], ["BathroomUI/WaterOn", "BathroomUI/WaterOff"], DIALOG))
            children.append({"name": "WaterOff", "active": False, "position": [0, -72, 0], "components": [
                rt([0.5, 1], [0.5, 0.5], [100, 100]), img("button_water_off.svg"), button([
                    call("Rooms/Bathroom", "ShowerController.CutWater"),
                    call("Rooms/Bathroom/ShowerHead/Water", "GameObject.SetActive", False),
                    call("BathroomUI/WaterOn", "GameObject.SetActive", True),
                    call("BathroomUI/WaterOff", "GameObject.SetActive", False)])]})
        objects.append({"name": n + "UI", "active": i == TALK, "components": [{"type": "Canvas", "sortingOrder": 5}],
                        "children": children})
    objects.append(adverts())
    objects.append({"name": "HUD", "components": [{"type": "Canvas", "sortingOrder": 10}, {"type": "BannerSlot"}], "children": [
        {"name": "Panel", "position": [0, 6 + BANNER, 0], "components": [rt([0.5, 0], [0.5, 0], [528, 146]), img("panel.svg")]},
        {"name": "Meters", "children": meters()},
        level_bar(),
        {"name": "Coins", "position": [-10, 160 + BANNER, 0], "components": [rt([1, 0], [1, 0], [118, 40]), img("panel.svg")],
         "children": [
             {"name": "Coin", "position": [6, 0, 0], "components": [rt([0, 0.5], [0, 0.5], [30, 30]), img("coin.svg")]},
             {"name": "Label", "position": [-10, 0, 0], "components": [rt([1, 0.5], [1, 0.5], [76, 34]),
                                                                       text("0", 20, (1, 0.93, 0.5, 1), align=2)]}]},
        # Watch an advert for 100 coins: the press is connected to the rewarded placement by
        # name, and the control is dimmed while no advert has loaded.
        {"name": "RewardCoins", "position": [10, 160 + BANNER, 0], "components": [
            rt([0, 0], [0, 0], [118, 40], finger([118, 40])), img("price_tag.svg"), button([]),
            {"type": "CanvasGroup", "alpha": 0.5},
            {"type": "FindFunction", "AdName": "RewardedCoins"}],
         "children": [
             {"name": "Watch", "position": [8, -1, 0], "components": [rt([0, 0.5], [0, 0.5], [26, 26]), img("ad_watch.svg")]},
             {"name": "Label", "position": [14, 0, 0], "components": [rt([0.5, 0.5], [0.5, 0.5], [80, 34]), text("+100", 18, (1, 1, 1, 1))]}]},
        {"name": "ArrowLeft", "position": [14, -12, 0], "components": [
            rt([0, 1], [0, 1], [96, 96]), img("arrow_left.svg"), button([call("GameController", "FeaturesController.ChangeRoom", -1)])]},
        {"name": "ArrowRight", "position": [-14, -12, 0], "components": [
            rt([1, 1], [1, 1], [96, 96]), img("arrow_right.svg"), button([call("GameController", "FeaturesController.ChangeRoom", 1)])]},
        # While the wardrobe is open, Left and Right turn its tabs instead.
        keys("KeyLeft", ["Left", "A"], ["HUD/ArrowLeft"], DIALOG + [PANEL]),
        keys("KeyRight", ["Right", "D"], ["HUD/ArrowRight"], DIALOG + [PANEL]),
        keys("KeyCoins", ["C"], ["HUD/RewardCoins"], DIALOG),
        # The settings, in the corner beside the banner.
        {"name": "SettingsButton", "position": [-8, 4, 0], "components": [
            rt([1, 0], [1, 0], [58, 58], finger([58, 58], down=5)), img("button_settings.svg"),
            button([call("Settings", "SettingsPanel.Open")])]}]})
    objects.append(notice())
    objects.append(settings_panel())
    objects.append(start_over_dialog())
    objects.append(quit_dialog())
    objects.append({"name": "BackKey", "components": [
        # Another panel up takes Escape itself (and closes).
        {"type": "QuitDialog", "dialog": "QuitDialog", "unless": ["StartOverDialog", "Settings/Panel", PANEL]}]})
    if not dead:
        objects.append(way_on())
    if not dead:
        hud = next(o for o in objects if o["name"] == "HUD")["children"]
        for side, anchor, x in [("Right", 1, -10), ("Left", 0, 10)]:
            hud.append({"name": "Hint" + side, "active": False, "position": [x, -124, 0], "components": [
                rt([anchor, 1], [anchor, 1], [300, 100]), img("hint_bubble_%s.svg" % side.lower())],
                "children": [
                    {"name": "Line1", "position": [0, -20, 0], "components": [
                        rt([0.5, 0.5], [0.5, 0.5], [280, 28]), text("Your cat is hungry:", 18, (0.36, 0.23, 0.16, 1))]},
                    {"name": "Line2", "position": [0, 7, 0], "components": [
                        rt([0.5, 0.5], [0.5, 0.5], [280, 28]), text("the kitchen is this way", 18, (0.36, 0.23, 0.16, 1))]}]})
        game_components = next(o for o in objects if o["name"] == "GameController")["components"]
        game_components.append({"type": "FirstLaunchHint", "features": "GameController", "pointRight": "HUD/HintRight",
                                "pointLeft": "HUD/HintLeft", "targetRoom": 0, "key": "hintShown"})
    templates = {"Food%d" % i: food_template(i) for i in offered}
    templates["SparkleBurst"] = sparkle_burst()
    templates["Sock"] = {"name": "Sock", "components": [
        sprite("sock.svg", [1.2, 1.4], 13, over_ui=True), {"type": "SphereCollider", "radius": 0.5, "isTrigger": True}, {"type": "Calcetin"},
        sound("squeak.wav", awake=True, volume=0.6)]}
    templates["Bubble"] = {"name": "Bubble", "components": [sprite("bubble.svg", [1.3, 1.3], 9), sound("pop.wav", awake=True, volume=0.2)]}
    return {"templates": templates, "objects": objects}


def main():
    for name, dead, note in [("Main1", False, "The house with the living cat: five rooms, the need meters, the pantry, the bathroom."),
                             ("Main2", True, "The house after the cat's death: darker rooms, the revival food in the pantry.")]:
        write_json(OUT, name, note, scene(dead), "house.py")


if __name__ == "__main__":
    sys.exit(main())
