#!/usr/bin/env python3
"""Writes the platform jumper's scenes into assets/scenes: for each variant a menu and a game
(the running one's game also as "game2", the scene its restart loads). Both variants are one
design; VARIANTS says what differs. The scenes are data; this script is how they are
authored, so edit it and run it again rather than editing the JSON by hand."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scenekit import (BROWN, WHITE, call, icon_button, img, keys, label, new_best, panel, row, rt, score_plate,  # noqa: E402
                      text, write_json)
import outfit  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "scenes")

GROUND_LAYER = 8        # what the cat's feet look for
CAT_BOX = [0.8, 0.9]    # the cat's collider; the chunks are authored for it
CAT_SPRITE = [1.3, 1.3]
NIGHT = [0.09, 0.06, 0.16, 1]
DUSK = [0.05, 0.02, 0.1, 1]
PALE = [1.0, 0.95, 0.82, 1]
BAND = [0.11, 0.07, 0.19, 1]
BAND_EDGE = [0.36, 0.27, 0.52, 1]

VARIANTS = {
    "running": {
        "ns": "Hoplark.Horizontal", "title": "Dusk Dash", "menu": "DuskDashMenu", "game": ["Game_Horizontal", "game2"],
        "axis": 0, "tiles": "Horizontal", "backdrop": ("jumper_backdrop_h.svg", [22.5, 20]),
        "chunks": [("meadow", 1.0), ("gaps", 1.0), ("stairs", 1.0), ("towers", 0.8), ("ledges", 1.0),
                   ("stones", 0.8), ("dip", 1.0), ("wall", 0.7), ("leap", 0.6)],
        # The start piece's ground begins just clear of the darkness's edge (x -10.5): ground it
        # covered at load would burst all at once, a crowd of crumbles and a blast of sound
        # before the run has begun.
        "start": [-19, 0], "cat": [-6, 2.0],
        # A picture wider than the house's, with bands above and below it for the score and the
        # pads, so nothing covers the level; the camera looks ahead of the cat, which sits about a
        # quarter of the way in, so a running jump's length of the level shows in front of it.
        "ratio": [4, 5], "lookAhead": [5.5, 0], "follow": 8,
        # The darkness's ragged edge sits at 0.72 of its width, facing the way the level runs.
        "darkness": {"position": [-13.5, 5], "rotation": 0, "menuPosition": [-12.8, 5]},
        "walls": False, "music": "jumper_run.wav", "coins": True,
        "hint": "A / D or arrows to run, Space or Up to jump",
        "touch": "The arrow pads run, the green pad jumps",
    },
    "climbing": {
        "ns": "Hoplark.Verical", "title": "Dusk Climb", "menu": "DuskClimbMenu", "game": ["Game_Vertical"],
        "axis": 1, "tiles": "Vertical", "backdrop": ("jumper_backdrop_v.svg", [11.25, 40]),
        "chunks": [("stairs", 1.0), ("zigzag", 1.0), ("tower", 0.8), ("shelf", 1.0), ("terrace", 1.0),
                   ("stones", 0.8), ("forks", 0.9), ("airjump", 0.6)],
        "start": [0, -20], "cat": [5, 0.0],
        "ratio": [9, 16], "lookAhead": [0, 2], "follow": 6,
        "darkness": {"position": [5, -10.4], "rotation": 90, "menuPosition": [5, -10.6]},
        "walls": True, "music": "jumper_climb.wav", "coins": False,
        "hint": "A / D or arrows to move, Space or Up to jump",
        "touch": "The arrow pads move, the green pad jumps",
    },
}

# What the game-over card says ended the run.
CAUGHT = "Caught by the dark"
FELL = "Fell into a gap"

DARKNESS_SIZE = [10, 20]
EDGE = 0.72


def tiles(v):
    t = v["tiles"]
    return [{"prefab": t + "Platform", "textRepresentation": "p"}, {"prefab": t + "Shadow", "textRepresentation": "s"},
            {"prefab": "JumperTuft", "textRepresentation": "t"}, {"prefab": "JumperFlower", "textRepresentation": "f"},
            {"prefab": "JumperMushroom", "textRepresentation": "m"}]


def pinned(v, along, other=5.0):
    """A point `along` the direction of play, the other coordinate pinned where the camera keeps it."""
    return [along, other] if v["axis"] == 0 else [other, along]


def camera_start(v):
    cat, ahead = v["cat"], v["lookAhead"]
    return pinned(v, cat[v["axis"]] + ahead[v["axis"]])


def bands(v):
    """The window's share above and below the picture, in canvas pixels (540 x 960)."""
    rx, ry = v["ratio"]
    return max(0.0, (960 - 540 * ry / rx) / 2)


def camera(v, target, smoothing, night=False):
    ns = v["ns"]
    follow = {"type": ns + ".FollowTarget", "target": target}
    key = "x" if v["axis"] == 0 else "y"
    follow[key + "Smoothing"] = smoothing
    follow[key + "Margin"] = 0.4
    sprite, size = v["backdrop"]
    rx, ry = v["ratio"]
    return {"name": "Main Camera", "tag": "MainCamera", "position": camera_start(v) + [-10], "components": [
        {"type": "Camera", "orthographic": True, "orthographicSize": 10, "backgroundColor": NIGHT,
         "letterboxColor": BAND},
        {"type": "AudioListener"},
        {"type": "FixedRatio", "ratioX": rx, "ratioY": ry},
        follow],
        # The sky moves with the camera, behind everything.
        "children": [{"name": "Sky", "position": [0, 0, 15], "components": [
            {"type": "SpriteRenderer", "sprite": sprite, "size": size, "sortingOrder": -10}]}] + ([night_fall(v)] if night else [])}


def night_fall(v):
    # Once the run is over the dark goes on, past the cat's last place: the picture sinks into it
    # behind the dark's edge, so no level shows again beyond its deep side.
    rx, ry = v["ratio"]
    return {"name": "Night", "active": False, "position": [0, 0, 5], "components": [
        {"type": "SpriteRenderer", "sprite": "jumper_dark_fill.svg", "size": [20 * rx / ry + 1, 21],
         "color": [1, 1, 1, 0], "sortingOrder": 19},
        {"type": "Animator", "controller": "jumper_night.json"}]}


def darkness(v, player, handler, speed, can_move, menu=False):
    d = v["darkness"]
    pos = d["menuPosition"] if menu else d["position"]
    w, h = DARKNESS_SIZE
    edge = w * EDGE - w / 2  # the edge, from the object's centre along its own x
    deep = 40                # the dark reaches far behind its edge: a cat that falls into it is caught
    return {"name": "Darkness", "tag": "Darkness", "position": pos + [0], "rotation": [0, 0, d["rotation"]],
            "components": [
                {"type": "SpriteRenderer", "sprite": "jumper_darkness.svg", "size": DARKNESS_SIZE, "sortingOrder": 20},
                {"type": "BoxCollider2D", "isTrigger": True, "offset": [edge - deep / 2, 0], "size": [deep, h * 3]},
                dict({"type": v["ns"] + ".Darkness", "movementSpeed": speed, "player": player, "canMove": can_move},
                     **({"gameOverHandler": handler} if handler else {})),
                {"type": "Animator", "controller": "jumper_darkness.json"}],
            "children": [
                # As deep as what catches: a dark that goes on past the camera never shows its back.
                {"name": "Behind", "position": [-w / 2 - deep / 2 + 0.05, 0, 0], "components": [
                    {"type": "SpriteRenderer", "sprite": "jumper_dark_fill.svg", "size": [deep, h * 3], "sortingOrder": 20}]},
                {"name": "Wisps", "position": [edge - 0.4, 0, 0], "components": [
                    {"type": "SpriteRenderer", "sprite": "jumper_darkness_wisps.svg", "size": [2.5, h], "sortingOrder": 21}],
                 "children": [{"name": "Next", "position": [0, h, 0], "components": [
                     {"type": "SpriteRenderer", "sprite": "jumper_darkness_wisps.svg", "size": [2.5, h], "sortingOrder": 21}]}]},
                {"name": "Eyes", "position": [edge - 1.6, 2.5, 0], "rotation": [0, 0, -d["rotation"]], "components": [
                    {"type": "SpriteRenderer", "sprite": "jumper_darkness_eyes.svg", "size": [1.6, 0.8], "sortingOrder": 22}]}]}


def level(v, player, stream=True):
    ns = v["ns"]
    objects = [{"name": "Start", "position": v["start"] + [0], "components": [
        {"type": ns + ".LevelChuckPreBuild", "levelFileName": "start", "tilePrefabs": tiles(v)}]}]
    if stream:
        objects.append({"name": "Level", "components": [
            {"type": ns + ".LevelChunkManager", "player": player, "tilePrefabs": tiles(v), "chucksToPreLoad": 3}] + [
            {"type": ns + ".LevelChunk", "levelFileName": name, "weight": weight} for name, weight in v["chunks"]] + [
            # What is behind the camera and out of reach is out of play until it comes near again.
            {"type": ns + ".ChunkParking", "levels": ["Level", "Start"], "darkness": "Darkness", "player": player}]})
    else:
        # The menu shows the first chunk of a run ahead of the start, for the view.
        objects.append({"name": "Ahead", "components": [
            {"type": ns + ".LevelChuckPreBuild", "levelFileName": v["chunks"][0][0], "tilePrefabs": tiles(v)}]})
    if v["walls"]:
        # The climb keeps to the picture's width: its inner faces bound the chunks' columns 1 to
        # 11 (x 0 to 10); column 0 lies inside the left wall and is left empty.
        objects.append({"name": "Walls", "position": [5, 0, 0], "components": [
            {"type": "BoxCollider2D", "offset": [-6.0, 5000], "size": [1, 10040], "friction": 0},
            {"type": "BoxCollider2D", "offset": [6.0, 5000], "size": [1, 10040], "friction": 0}]})
    return objects


def look_ahead(v):
    # What the camera follows: a point ahead of the cat along the way the level goes.
    return {"name": "LookAhead", "position": v["lookAhead"] + [0]}


def cat_sprite(name="Body", path=None):
    # The cat in what the house has it wear.
    path = path or name
    return {"name": name, "components": [
        {"type": "SpriteRenderer", "sprite": "jumper_cat_idle.svg", "size": CAT_SPRITE, "pivot": [0.5, 0.42],
         "sortingOrder": 8}, outfit.jumper(path, [path])], "children": outfit.mounts(path)}


def player(v):
    ns = v["ns"]
    fields = {"type": ns + ".Player", "maxSpeed": 600, "jumpForce": 700, "groundCheck": "Player/GroundCheck",
              "groundMask": 1 << GROUND_LAYER, "jumpClips": ["jumper_jump1.wav", "jumper_jump2.wav"],
              "walkClips": ["jumper_step1.wav", "jumper_step2.wav", "jumper_step3.wav"],
              "audioOnDeath": ["jumper_death.wav"], "groundScale": [1, 1, 1],
              # The jump's stretch is drawn by the pose, on the sprite: the body that collides keeps its size.
              "jumpingScale": [1, 1, 1],
              "explosionParticleContainer": "Player/Explosion", "landParticle": "Player/Dust",
              "score": "HUD/Run/ScorePlate/Value", "playerSpriteContainer": "Player/Body"}
    if v["coins"]:
        fields["Coins"] = "HUD/GameOver/Card/CoinsPlate/Value"
    return {"name": "Player", "tag": "Player", "position": v["cat"] + [0], "components": [
        {"type": "Rigidbody2D", "mass": 1, "gravityScale": 3, "freezeRotation": True},
        {"type": "BoxCollider2D", "size": CAT_BOX, "friction": 0},
        {"type": "AudioSource", "playOnAwake": False, "volume": 0.8, "outputAudioMixerGroup": "Effects"},
        fields,
        {"type": ns + ".CatPose", "player": "Player", "body": "Player/Body", "idle": "jumper_cat_idle.svg",
         "run": ["jumper_cat_run1.svg", "jumper_cat_run2.svg"], "jump": "jumper_cat_jump.svg",
         "airJump": "jumper_cat_airjump.svg", "landingScale": [1.18, 0.82, 1], "jumpScale": [0.88, 1.14, 1],
         "landClip": "jumper_land.wav", "airJumpClip": "jumper_airjump.wav"}],
        "children": [
            cat_sprite("Body", "Player/Body"),
            look_ahead(v),
            {"name": "GroundCheck", "position": [0, -0.58, 0]},
            {"name": "Head", "position": [0, 0.32, 0], "components": [
                {"type": "BoxCollider2D", "isTrigger": True, "size": [0.5, 0.3]},
                {"type": ns + ".Head", "player": "Player"}]},
            {"name": "Dust", "position": [0, -0.45, 0], "components": [
                {"type": "ParticleSystem", "sprite": "jumper_dust.svg", "playOnAwake": False, "emissionRate": 0,
                 "startLifetime": 0.35, "startSpeed": 1.6, "startSize": 0.22, "maxParticles": 60, "shapeRadius": 0.3,
                 "gravity": [0, -2, 0], "localSpace": False, "startColor": [1, 1, 1, 0.8], "endColor": [1, 1, 1, 0],
                 "sortingOrder": 9}]},
            {"name": "Explosion", "active": False, "components": [
                {"type": "SpriteRenderer", "sprite": "jumper_explosion.svg", "size": [2.4, 2.4], "sortingOrder": 12},
                {"type": "Animator", "controller": "jumper_explosion.json"},
                {"type": "ParticleSystem", "sprite": "jumper_dust.svg", "burstCount": 24, "emissionRate": 0,
                 "startLifetime": 0.3, "startSpeed": 5, "startSize": 0.3, "maxParticles": 24, "shapeRadius": 0.2,
                 "localSpace": False, "startColor": [0.8, 0.7, 1, 1], "endColor": [0.3, 0.2, 0.5, 0],
                 "looping": False, "duration": 0.3, "sortingOrder": 13}]}]}


def band_panels(v):
    # The bands above and below the picture, with a lit edge where they meet it.
    h = bands(v)
    if h <= 0:
        return []
    out = []
    for name, anchor, sign in (("BandTop", 0, 1), ("BandBottom", 1, -1)):
        out.append({"name": name, "position": [0, sign * h / 2, 0],
                    "components": [rt([0.5, anchor], [0.5, 0.5], [540, h]), img("", BAND, raycastTarget=False)],
                    "children": [{"name": "Edge", "position": [0, sign * (h / 2 - 1.5), 0],
                                  "components": [rt([0.5, 0.5], [0.5, 0.5], [540, 3]),
                                                 img("", BAND_EDGE, raycastTarget=False)]}]})
    return out


def pad_row(v):
    """Where the pads sit: their centre's height above the bottom, and their sizes."""
    h = bands(v)
    if h <= 0:
        return 96, 124, 140
    return h / 2, min(124, h - 24), min(140, h - 12)


def pad(name, sprite, pos, anchor, down, up=None, size=124):
    comps = [rt(list(anchor), [0.5, 0.5], [size, size]), img(sprite),
             {"type": "PointerEvents", "pad": True, "onDown": down, "onUp": up or []}]
    return {"name": name, "position": [pos[0], pos[1], 0], "components": comps}


def home(size=96):
    # Back to the cat's house, whichever house it lives in now.
    return icon_button("Home", "bounce_icon_house.svg", [0, 0], [call("Run", "LoadScene.GoToMain")], size=size)


def flash(menu):
    return {"name": "Flash", "components": [rt([0.5, 0.5], [0.5, 0.5], [540, 960]),
                                            img("", DUSK[:3] + [0.5], raycastTarget=False),
                                            {"type": "UIFlash", "isMenu": menu}]}


def cover():
    # The menu's dusk, fading off as the run begins.
    return {"name": "Cover", "components": [rt([0.5, 0.5], [0.5, 0.5], [540, 960]),
                                            img("", DUSK[:3] + [1], raycastTarget=False), {"type": "FadeIn"}]}


def game_hud(v):
    ns = v["ns"]
    p = "Player"
    y, size, jump = pad_row(v)
    controls = {"name": "Controls", "children": [
        pad("Left", "jumper_icon_left.svg", [24 + size / 2, -y], (0, 1), [call(p, ns + ".Player.MoveLeft")],
            [call(p, ns + ".Player.StopMovingLeft")], size=size),
        pad("Right", "jumper_icon_right.svg", [48 + size * 1.5, -y], (0, 1), [call(p, ns + ".Player.MoveRight")],
            [call(p, ns + ".Player.StopMovingRight")], size=size),
        pad("Jump", "jumper_icon_jump.svg", [-(26 + jump / 2), -y], (1, 1), [call(p, ns + ".Player.Jump")], size=jump)]}
    top = bands(v) / 2 if bands(v) > 0 else 70
    run = {"name": "Run", "children": [
        {"name": "ScorePlate", "position": [0, top, 0], "components": [rt([0.5, 0], [0.5, 0.5], [200, 84]),
                                                                    img("bounce_plate.svg")],
         "children": [{"name": "Value", "components": [rt([0.5, 0.5], [0.5, 0.5], [190, 70]), text("0", 44, BROWN),
                                                       {"type": ns + ".Score"}]}]},
        {"name": "Home", "position": [56, top, 0], "components": [rt([0, 0], [0.5, 0.5], [72, 72]),
                                                               img("bounce_icon_house.svg"),
                                                               {"type": "Button", "onClick": [call("Run", "LoadScene.GoToMain")]}]}]}
    # The card's title says what ended the run: the dark, or (running) a fall.
    plates = [score_plate("ScorePlate", "Score", "Value", -120), score_plate("BestPlate", "Best", "Value", -15),
              new_best()]
    if v["coins"]:
        plates.append(dict(label("FellTitle", FELL, 34, [0, -226], [400, 60]), active=False))
    if v["coins"]:
        plates.append(score_plate("CoinsPlate", "Coins won", "Value", 90, "+0", coin=True))
        again = row([icon_button("Restart", "bounce_icon_restart.svg", [0, 0],
                                 [call("Run", ns + ".GameOver.restartGame")]), home()], 190)
    else:
        again = [label("Again", "Tap to climb again", 26, [0, 88], [400, 40], BROWN)] + row([home()], 190)
    over = panel("GameOver", CAUGHT, plates + again, active=True)
    run["children"].append({"name": "Pause", "position": [-56, 70, 0], "components": [
        rt([1, 0], [0.5, 0.5], [72, 72]), img("bounce_icon_pause.svg"), {"type": "Button", "onClick": [call("Run", "RunPause.Pause")]}]})
    pause = panel("Pause", "Paused", [label("Hint", "Take a breather", 24, [0, -90], [380, 36], BROWN)] + row([
        icon_button("Play", "bounce_icon_play.svg", [0, 0], [call("Run", "RunPause.Resume")]), home()], 60))
    return {"name": "HUD", "components": [{"type": "Canvas", "sortingOrder": 10}],
            "children": band_panels(v) + [flash(False), run, controls, over, pause, cover()]}


def game(v):
    ns = v["ns"]
    objects = [camera(v, "Player/LookAhead", v["follow"], night=True)]
    objects.append({"name": "Scores", "components": [{"type": ns + ".DataPersistence"}]})
    objects += level(v, "Player")
    objects.append(player(v))
    objects.append(darkness(v, "Player", "Run", 2.5, False))
    objects.append({"name": "Music", "components": [
        {"type": "AudioSource", "clip": v["music"], "loop": True, "playOnAwake": True, "volume": 1.0,
         "outputAudioMixerGroup": "Music"}]})
    objects.append({"name": "Run", "components": [
        {"type": ns + ".GameOver", "uiFlash": "HUD/Flash", "score": "HUD/Run/ScorePlate/Value",
         "gameOverUI": ["HUD/GameOver", "Main Camera/Night"], "controls": ["HUD/Controls", "HUD/Run"],
         "finalScore": "HUD/GameOver/Card/ScorePlate/Value", "bestScore": "HUD/GameOver/Card/BestPlate/Value",
         "player": "Player", "caughtTitle": "HUD/GameOver/Card/Title",
         **({"fellTitle": "HUD/GameOver/Card/FellTitle"} if v["coins"] else {}), "newBest": "HUD/GameOver/Card/NewBest"},
        {"type": "RunPause", "pauseUI": "HUD/Pause", "controls": ["HUD/Controls", "HUD/Run"]},
        {"type": "LoadScene"}]})
    objects.append(game_hud(v))
    # Escape (a gamepad's B) is one step back: a run pauses, a pause resumes, the game-over card
    # goes home. A gamepad's Start pauses and resumes. Return restarts once the run is over.
    objects.append(keys("KeyBack", ["Escape"], ["HUD/Pause/Card/Play", "HUD/Run/Pause", "HUD/GameOver/Card/Home"]))
    objects.append(keys("KeyPause", ["Pad Start"], ["HUD/Pause/Card/Play", "HUD/Run/Pause"]))
    if v["coins"]:
        objects.append(keys("KeyRestart", ["Return", "Pad A"], ["HUD/GameOver/Card/Restart"]))
    return {"objects": objects}


def menu(v):
    ns = v["ns"]
    objects = [camera(v, "MenuCat/LookAhead", 2)]
    objects.append({"name": "Scores", "components": [{"type": ns + ".DataPersistence"}]})
    objects += level(v, "MenuCat", stream=False)
    cat = cat_sprite("MenuCat")
    cat["position"] = v["cat"] + [0]
    cat["children"].append(look_ahead(v))
    cat["components"].append({"type": "Animator", "controller": "jumper_menu_cat.json"})
    objects.append(cat)
    objects.append(darkness(v, "MenuCat", "", 0.1, True, menu=True))
    # Now and then, going into a mini-game shows an advert first, at the rate the ads object sets.
    objects.append({"name": "Adverts", "components": [{"type": "ShowInterstitialOnInit", "LOCAL": False}]})
    objects.append({"name": "Menu", "components": [
        {"type": "AudioSource", "playOnAwake": False, "volume": 1.0, "outputAudioMixerGroup": "Music"},
        {"type": ns + ".MainMenu", "backgroundAudio": "jumper_menu.wav", "cameraFollow": "Main Camera",
         "darkness": "Darkness"},
        {"type": "LoadScene"}]})
    # Keys on a keyboard, the pads on a touch screen.
    keys_hint = label("Keys", v["hint"], 18, [0, 300], [460, 30], [0.85, 0.8, 0.95, 1])
    keys_hint["components"].append({"type": "TouchText", "touchText": v["touch"]})
    hud = {"name": "HUD", "components": [{"type": "Canvas", "sortingOrder": 10}], "children": [
        *band_panels(v),
        flash(True),
        {"name": "TitleBadge", "position": [0, -250, 0], "components": [rt([0.5, 0.5], [0.5, 0.5], [460, 192]),
                                                                       img("jumper_title_badge.svg")],
         "children": [label("Title", v["title"], 56, [0, -8], [400, 80], PALE)]},
        {"name": "Best", "position": [0, -110, 0], "components": [rt([0.5, 0.5], [0.5, 0.5], [300, 64]),
                                                                img("bounce_plate.svg")],
         "children": [{"name": "Label", "components": [rt([0.5, 0.5], [0.5, 0.5], [290, 56]),
                                                       text("Highscore: 0", 28, BROWN, fmt="Highscore: %s"), {"type": ns + ".HighScore"}]}]},
        {"name": "TapHint", "position": [0, 250, 0], "components": [rt([0.5, 0.5], [0.5, 0.5], [420, 50]),
                                                                   {"type": "Animator", "controller": "jumper_pulse.json"}],
         "children": [label("Label", "Tap or press any key", 30, [0, 0], [420, 50], WHITE)]},
        keys_hint,
        {"name": "Home", "position": [70, 70, 0], "components": [rt([0, 0], [0.5, 0.5], [84, 84]),
                                                               img("bounce_icon_house.svg"),
                                                               {"type": "Button",
                                                                "onClick": [call("Menu", "LoadScene.GoToMain")]}]}]}
    objects.append(hud)
    objects.append(keys("KeyHome", ["Escape"], ["HUD/Home"]))
    return {"objects": objects}


ANIMATORS_OUT = os.path.join(OUT, "..", "animators")


def animators():
    edge = DARKNESS_SIZE[0] * EDGE - DARKNESS_SIZE[0] / 2 - 0.4
    h = DARKNESS_SIZE[1]
    return {
        "jumper_darkness": ("The dark's edge: wisps drifting along it and eyes that blink now and then.", {
            "default": "Creep", "states": {"Creep": {"duration": 6, "loop": True, "tracks": [
                {"target": "Wisps", "position": [[0, [edge, 0, 0]], [6, [edge, -h, 0]]]},
                {"target": "Eyes", "scale": [[0, [1, 1, 1]], [3.6, [1, 1, 1]], [3.7, [1, 0.1, 1]], [3.8, [1, 1, 1]],
                                             [5.2, [1, 1, 1]], [5.3, [1, 0.1, 1]], [5.4, [1, 1, 1]]]}]}}}),
        "jumper_explosion": ("The cat caught by the dark: a puff that swells and fades before the cat is gone.", {
            "default": "Burst", "states": {"Burst": {"duration": 0.3, "tracks": [
                {"target": "", "scale": [[0, [0.4, 0.4, 1]], [0.12, [1.3, 1.3, 1]], [0.3, [1.6, 1.6, 1]]]},
                {"target": "", "color": [[0, [1, 1, 1, 1]], [0.15, [1, 1, 1, 0.9]], [0.3, [1, 1, 1, 0]]]}]}}}),
        "jumper_night": ("After the run the picture sinks into the dark, slowly enough to see the catch.", {
            "default": "Fall", "states": {"Fall": {"duration": 3, "tracks": [
                {"target": "", "color": [[0, [1, 1, 1, 0]], [0.6, [1, 1, 1, 0]], [3, [1, 1, 1, 1]]]}]}}}),
        "jumper_pulse": ("A hint that breathes, so the eye finds it.", {
            "default": "Pulse", "states": {"Pulse": {"duration": 1.4, "loop": True, "tracks": [
                {"target": "", "scale": [[0, [1, 1, 1]], [0.7, [1.08, 1.08, 1]], [1.4, [1, 1, 1]]]}]}}}),
        "jumper_menu_cat": ("The menu's cat, waiting: it breathes and glances back at the dark.", {
            "default": "Wait", "states": {"Wait": {"duration": 4, "loop": True, "tracks": [
                {"target": "", "scale": [[0, [1, 1, 1]], [1, [1.03, 0.97, 1]], [2, [1, 1, 1]], [3, [1.03, 0.97, 1]],
                                         [4, [1, 1, 1]]]},
                {"target": "", "sprite": [[0, "jumper_cat_idle.svg"], [2.6, "jumper_cat_jump.svg"],
                                          [2.9, "jumper_cat_idle.svg"]]}]}}}),
    }


def write(name, note, doc, folder=OUT):
    write_json(folder, name, note, doc, "jumper.py")


def main():
    for name, (note, doc) in animators().items():
        write(name, note, doc, ANIMATORS_OUT)
    for key, v in VARIANTS.items():
        write(v["menu"], "The " + key + " jumper's menu: the title, the best score and the dark at the edge.", menu(v))
        for name in v["game"]:
            write(name, "The " + key + " jumper: a cat on endless platforms, chased by the dark.", game(v))


if __name__ == "__main__":
    sys.exit(main())
