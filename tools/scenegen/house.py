#!/usr/bin/env python3
"""Writes the two house scenes, assets/scenes/Main1.json (the living cat) and Main2.json (the
house after its death). The scenes are data; this script is how they are authored, so edit it
and run it again rather than editing the JSON by hand."""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scenekit import call, img, rt, text  # noqa: E402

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
                  ("ClimbLadder", "jumper_entry_v.svg", (205, 360), (76, 250))]
CAT_SIZE = [6.0, 6.6]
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


def sound(clip, loop=False, awake=False, volume=1.0):
    return {"type": "AudioSource", "clip": clip, "loop": loop, "playOnAwake": awake, "volume": volume}


def particles(spr, **kw):
    d = {"type": "ParticleSystem", "sprite": spr}
    d.update(kw)
    return d


def meters():
    out = []
    for name, icon, label, col, pos in [
            ("Happy", "icon_happy.svg", "Happiness", [1.0, 0.45, 0.6, 1], [24, 18]),
            ("Food", "icon_food.svg", "Food", [1.0, 0.7, 0.3, 1], [296, 18]),
            ("Clean", "icon_clean.svg", "Cleanliness", [0.35, 0.75, 1.0, 1], [24, 84]),
            ("Sleep", "icon_sleep.svg", "Sleep", [0.6, 0.5, 0.95, 1], [296, 84])]:
        out.append({"name": name, "position": [pos[0], pos[1], 0],
                    "components": [rt([0, 0], [0, 0], [220, 56]), img("meter_frame.svg")],
                    "children": [
                        {"name": "Icon", "position": [6, 0, 0], "components": [rt([0, 0.5], [0, 0.5], [42, 42]), img(icon)]},
                        # The bar must stay the frame's second child.
                        {"name": "Bar", "position": [54, 0, 0], "components": [
                            rt([0, 0.5], [0, 0.5], [154, 30]), img("meter_bar.svg", col, fillAmount=1.0, fillMethod=1)]},
                        {"name": "Label", "position": [54, 0, 0], "components": [
                            rt([0, 0.5], [0, 0.5], [154, 30]), text(label, 15, (0.2, 0.12, 0.1, 1))]}]})
    return out


def food_template(i):
    # The food turns its forward axis to the camera when picked up, which mirrors it; the sprite
    # sits on a child turned back round so it reads the right way.
    return {"name": "Food%d" % i, "children": [
        {"name": "Sprite", "rotation": [0, 180, 0], "components": [sprite("food%d.svg" % i, [1.5, 1.5], 12, over_ui=True)]}]}


def pantry(offered, shelf_tint=None):
    slots = []
    for i in range(FOODS):
        if i not in offered:
            continue
        col, row = (0, i) if i < 5 else (1, i - 5)
        x = 8 if col == 0 else -8
        anchor = [0, 0] if col == 0 else [1, 0]
        pivot = [0, 0] if col == 0 else [1, 0]
        slots.append({"name": "Slot%d" % i, "position": [x, 206 + row * 122, 0],
                      "components": [rt(anchor, pivot, [104, 116]), img("pantry_slot.svg")],
                      "children": [
                          {"name": "Icon", "position": [0, -10, 0], "components": [
                              rt([0.5, 0.5], [0.5, 0.5], [70, 70]), img("food%d.svg" % i),
                              {"type": "PointerEvents",
                               "onDown": [call("GameController", "StoreController.SpawnFood", i)],
                               "onUp": [call("GameController", "StoreController.BackFood")]}]},
                          {"name": "Count", "position": [-6, 6, 0], "components": [
                              rt([1, 0], [1, 0], [40, 24]), text("0", 16, (0.35, 0.2, 0.1, 1), align=2)]},
                          {"name": "Price", "position": [0, -4, 0], "components": [
                              rt([0.5, 1], [0.5, 1], [90, 34]), img("price_tag.svg"),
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
            top, bottom = (150 if min(rows) == 0 else 198 + min(rows) * 122), 206 + max(rows) * 122 + 124
            shelves.append({"name": "Shelf%s" % ("Left" if col == 0 else "Right"), "position": [0, top, 0],
                            "components": [rt([col, 0], [col, 0], [120, bottom - top]), img("pantry_shelf.svg", shelf_tint)]})
    return {"name": "Pantry", "children": shelves + slots}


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
        room = {"name": n, "active": i == TALK, "components": comps, "children": []}
        if n == "PlayRoom":
            # The toy arcade stands over the cabinet painted in the room; a tap on it opens the bounce game.
            room["children"].append({"name": "Arcade", "position": [-4.02, -0.62, 0], "components": [
                sprite("arcade.svg", [3.0, 7.0], 1, [0.55, 0.5, 0.62, 1] if dead else None)]})
            # The jumpers' toys: a little running track on the wall and a rope ladder hung from a peg.
            for name, spr, (px, py), (w, h) in JUMPER_ENTRIES:
                room["children"].append({"name": name, "position": [(px - 270) / 50, (480 - py) / 50, 0], "components": [
                    sprite(spr, [w / 50, h / 50], 1, [0.55, 0.5, 0.62, 1] if dead else None)]})
        if n == "Bathroom":
            room["children"].append({"name": "ShowerHead", "position": [1.4, SHOWER_Y, 0], "components": [
                sprite("shower_head.svg", [3.0, 3.75], 2),
                {"type": "Shower", "On": False, "effect": "Rooms/Bathroom/ShowerHead/Spray", "aud": "Rooms/Bathroom/ShowerHead/Spray"},
                {"type": "Animator", "controller": "shower.json"}],
                "children": [
                    {"name": "Water", "active": False, "position": [-1.4, -6.9, 0], "components": [
                        sprite("water.svg", [5.2, 11.0], 9, [1, 1, 1, 0.8]), sound("water.wav", loop=True, awake=True, volume=0.7)]},
                    {"name": "Spray", "position": [0, -1.2, 0], "components": [
                        particles("bubble.svg", emissionRate=30, startLifetime=1.2, startSpeed=0.4, startSize=0.35,
                                  gravity=[0, -9, 0], shapeRadius=0.6, playOnAwake=False, maxParticles=60, sortingOrder=9,
                                  startColor=[0.8, 0.9, 1, 0.9], endColor=[0.8, 0.9, 1, 0]),
                        sound("water.wav", loop=True, volume=0.5)]}]})
        rooms.append(room)
    objects.append({"name": "Rooms", "children": rooms})
    objects.append({"name": "Categories", "children": [
        {"name": n + "Things", "active": i == TALK} for i, (n, _, _) in enumerate(ROOMS)]})
    cat = {"name": "Cat", "tag": "cat", "position": CAT_POS, "components": [
        sprite("cat.svg", CAT_SIZE, 5),
        {"type": "CatLook", "body": "Cat", "awakeSprite": "cat.svg", "sleepingSprite": "cat_sleeping.svg",
         "hungrySprite": "cat_hungry.svg", "dirtySprite": "cat_dirty.svg", "sleepySprite": "cat_sleepy.svg",
         "sadSprite": "cat_sad.svg", "low": 0.3, "mouth": "Cat/Mouth",
         "dirt": "Cat/Dirt", "night": "Night", "features": "GameController"},
        {"type": "Animator", "controller": "cat_body.json"},
        {"type": "ChangeAnimation", "isCharacter": True},
        # A tall box: the sock floats just in front of the camera, far from the cat's own depth.
        {"type": "BoxCollider", "center": [0, 0, -5], "size": [4.4, 5.6, 20]}],
        "children": [
            {"name": "Dirt", "components": [sprite("cat_dirty_overlay.svg", CAT_SIZE, 6, [1, 1, 1, 0])]},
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
    objects.append({"name": "Skeleton", "active": False, "position": CAT_POS, "components": [sprite("skeleton.svg", CAT_SIZE, 5)]})
    objects.append({"name": "Tomb", "active": False, "position": [3.4, -6.2, 0], "components": [sprite("tomb.svg", [2.2, 2.64], 4)]})
    objects.append({"name": "Hand", "active": False, "position": [0, -7.5, 0], "components": [
        sprite("hand.svg", [5, 5], 11), {"type": "Animator", "controller": "hand.json"}, sound("hand.wav", awake=True)]})
    objects.append({"name": "Explosion", "active": False, "position": CAT_POS, "components": [
        sprite("explosion.svg", [8, 8], 11), {"type": "Animator", "controller": "explosion.json"},
        sound("explosion.wav", awake=True)]})
    objects.append({"name": "Effects", "position": CAT_POS, "children": [
        {"name": "Crumbs", "position": [0, 0.1, 0], "components": [particles(
            "crumb.svg", emissionRate=0, burstCount=14, startLifetime=0.7, startSpeed=3, startSize=0.3,
            gravity=[0, -12, 0], shapeRadius=0.2, playOnAwake=False, looping=False, duration=0.1, sortingOrder=12,
            startColor=[1, 1, 1, 1], endColor=[1, 1, 1, 0])]},
        {"name": "DeadlyFlies", "components": [particles(
            "deadly_fly.svg", emissionRate=25, startLifetime=3, startSpeed=2, startSize=0.6, wander=12, attract=1.2,
            shapeRadius=3, playOnAwake=False, maxParticles=60, sortingOrder=12)]},
        {"name": "Revive", "active": False, "components": [particles(
            "sparkle.svg", emissionRate=40, startLifetime=1.5, startSpeed=2.5, startSize=0.5, shapeRadius=2.5,
            gravity=[0, 2, 0], maxParticles=80, sortingOrder=12, startColor=[1, 0.95, 0.6, 1], endColor=[1, 0.8, 0.3, 0]),
            sound("revive.wav", awake=True)]}]})
    objects.append({"name": "Sounds", "children": [
        {"name": "Bite", "components": [sound("bite.wav")]},
        {"name": "Buy", "components": [sound("buy.wav")]},
        {"name": "Bones", "components": [sound("bones.wav")]},
        {"name": "Flies", "components": [sound("flies.wav", loop=True)]},
        {"name": "Scream", "components": [sound("scream.wav")]},
        {"name": "Click", "components": [sound("click.wav", volume=0.6)]},
        {"name": "Meow", "components": [sound("meow.wav")]}]})
    objects.append({"name": "Bubbles"})
    objects.append({"name": "Night", "active": False, "components": [sprite("dark_overlay.svg", [10.8, 19.2], 1)]})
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
         "letalFlies": "Effects/DeadlyFlies", "CharacterExplosionAnim": "Explosion", "HandAnimation": "Hand",
         "characterKidchen": "Cat",
         "food": [("Food%d" % i) if i in offered else None for i in range(FOODS)],
         "amounts": [("KitchenUI/Pantry/Slot%d/Count" % i) if i in offered else None for i in range(FOODS)],
         "prices": PRICES, "foodCount": [0] * FOODS,
         "breakBonesClip": "Sounds/Bones", "letalFliesSound": "Sounds/Flies", "demonScream": "Sounds/Scream",
         "revivirParticles": "Effects/Revive", "onDieObjects": ["KitchenUI/Pantry", "Cat/Mouth"],
         "camera": "Main Camera", "foodDistance": 9.7}]
    if not dead:
        game.append({"type": "LevelController", "Tumba": "Tomb"})
    else:
        game.append({"type": "ShowIfStored", "key": "tumba", "target": "Tomb"})
    objects.append({"name": "GameController", "components": game})
    if not dead:
        # The cat's ears and its own voice. Listening starts by itself; the gate of the talking
        # room decides when it hears.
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
             "OnEndTalking": [call("Cat/Mouth", "ChangeAnimation.ChangeAnim", 0)]},
            {"type": "StartEvent", "onStart": [call("SpeechRepeater", "AdvancedSpeechRepeater.StartListening")]}]})
    objects.append({"name": "ToBounce", "components": [{"type": "LoadScene", "sceneName": "Bounce"}]})
    objects.append({"name": "ToDuskDash", "components": [{"type": "LoadScene", "sceneName": "DuskDashMenu"}]})
    objects.append({"name": "ToDuskClimb", "components": [{"type": "LoadScene", "sceneName": "DuskClimbMenu"}]})
    objects.append({"name": "SceneExit", "components": [{"type": "SceneLink", "scene": "Main1",
                                                         "onLeave": [call("GameController", "FeaturesController.saveValues")]}]})
    for i, (n, _, title) in enumerate(ROOMS):
        children = [{"name": "Title", "position": [0, 160, 0], "components": [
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
        if n == "TalkRoom" and not dead:
            children.append({"name": "MicOn", "position": [0, -72, 0], "components": [
                rt([0.5, 1], [0.5, 0.5], [96, 96]), img("button_mic_on.svg"), button([
                    call("SpeechRepeater", "AdvancedSpeechRepeater.StopListening"),
                    call("TalkRoomUI/MicOff", "GameObject.SetActive", True),
                    call("TalkRoomUI/MicOn", "GameObject.SetActive", False)])]})
            children.append({"name": "MicOff", "active": False, "position": [0, -72, 0], "components": [
                rt([0.5, 1], [0.5, 0.5], [96, 96]), img("button_mic_off.svg"), button([
                    call("SpeechRepeater", "AdvancedSpeechRepeater.StartListening"),
                    call("TalkRoomUI/MicOn", "GameObject.SetActive", True),
                    call("TalkRoomUI/MicOff", "GameObject.SetActive", False)])]})
            voices = [("VoiceCat", "Cat"), ("VoiceRobot", "Robot"), ("VoiceTeen", "Teen")]
            for k, (vname, label) in enumerate(voices):
                chosen = [call("TalkRoomUI/%s/Chosen" % other, "GameObject.SetActive", other == vname) for other, _ in voices]
                children.append({"name": vname, "position": [-8, 214 + k * 48, 0], "components": [
                    rt([1, 0], [1, 0], [100, 40]), img("price_tag.svg"),
                    button([call("SpeechRepeater", "AdvancedSpeechRepeater.SetVoiceType", k)] + chosen)],
                    "children": [{"name": "Chosen", "active": k == 0, "components": [
                                     rt([0.5, 0.5], [0.5, 0.5], [100, 40]), img("voice_chosen.svg")]},
                                 {"name": "Label", "components": [rt([0.5, 0.5], [0.5, 0.5], [96, 34]),
                                                                  text(label, 17, (1, 1, 1, 1))]}]})
        if n == "PlayRoom":
            children.append({"name": "PlayBounce", "position": [69, 511, 0], "components": [
                rt([0, 0], [0.5, 0.5], [150, 350]), img("", [1, 1, 1, 0]),
                button([call("ToBounce", "LoadScene.LoadLevel")])],
                "children": [{"name": "Badge", "position": [0, -196, 0], "components": [
                    rt([0.5, 0.5], [0.5, 0.5], [120, 40]), img("price_tag.svg"), text("Play!", 18, (1, 1, 1, 1))]}]})
            for (name, _, (px, py), (w, h)), (play, to, badge_y) in zip(
                    JUMPER_ENTRIES, [("PlayDash", "ToDuskDash", -78), ("PlayClimb", "ToDuskClimb", -52)]):
                children.append({"name": play, "position": [px, py, 0], "components": [
                    rt([0, 0], [0.5, 0.5], [w, h]), img("", [1, 1, 1, 0]), button([call(to, "LoadScene.LoadLevel")])],
                    "children": [{"name": "Badge", "position": [0, badge_y, 0], "components": [
                        rt([0.5, 0.5], [0.5, 0.5], [96, 34]), img("price_tag.svg"), text("Play!", 16, (1, 1, 1, 1))]}]})
            # Forgets every stored setting; what is on screen stays until it changes.
            children.append({"name": "StartOver", "position": [0, -60, 0], "components": [
                rt([0.5, 1], [0.5, 0.5], [156, 46]), img("button_danger.svg"),
                button([call("GameController", "StoreController.ClearCache")])],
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
            children.append({"name": "WaterOff", "active": False, "position": [0, -72, 0], "components": [
                rt([0.5, 1], [0.5, 0.5], [100, 100]), img("button_water_off.svg"), button([
                    call("Rooms/Bathroom", "ShowerController.CutWater"),
                    call("Rooms/Bathroom/ShowerHead/Water", "GameObject.SetActive", False),
                    call("BathroomUI/WaterOn", "GameObject.SetActive", True),
                    call("BathroomUI/WaterOff", "GameObject.SetActive", False)])]})
        objects.append({"name": n + "UI", "active": i == TALK, "components": [{"type": "Canvas", "sortingOrder": 5}],
                        "children": children})
    objects.append({"name": "HUD", "components": [{"type": "Canvas", "sortingOrder": 10}], "children": [
        {"name": "Panel", "position": [0, 6, 0], "components": [rt([0.5, 0], [0.5, 0], [528, 146]), img("panel.svg")]},
        {"name": "Meters", "children": meters()},
        {"name": "Coins", "position": [-10, 160, 0], "components": [rt([1, 0], [1, 0], [118, 40]), img("panel.svg")],
         "children": [
             {"name": "Coin", "position": [6, 0, 0], "components": [rt([0, 0.5], [0, 0.5], [30, 30]), img("coin.svg")]},
             {"name": "Label", "position": [-10, 0, 0], "components": [rt([1, 0.5], [1, 0.5], [76, 34]),
                                                                       text("0", 20, (1, 0.93, 0.5, 1), align=2)]}]},
        # Stands in for a rewarded advert until adverts are shown.
        {"name": "RewardCoins", "position": [10, 160, 0], "components": [
            rt([0, 0], [0, 0], [108, 40]), img("price_tag.svg"), button([call("GameController", "StoreController.rewardedMoney")])],
         "children": [{"name": "Label", "components": [rt([0.5, 0.5], [0.5, 0.5], [100, 34]), text("+100", 18, (1, 1, 1, 1))]}]},
        {"name": "ArrowLeft", "position": [14, -26, 0], "components": [
            rt([0, 1], [0, 1], [96, 96]), img("arrow_left.svg"), button([call("GameController", "FeaturesController.ChangeRoom", -1)])]},
        {"name": "ArrowRight", "position": [-14, -26, 0], "components": [
            rt([1, 1], [1, 1], [96, 96]), img("arrow_right.svg"), button([call("GameController", "FeaturesController.ChangeRoom", 1)])]}]})
    if not dead:
        hud = objects[-1]["children"]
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
    templates["Sock"] = {"name": "Sock", "components": [
        sprite("sock.svg", [1.2, 1.4], 13, over_ui=True), {"type": "SphereCollider", "radius": 0.5, "isTrigger": True}, {"type": "Calcetin"},
        sound("squeak.wav", awake=True, volume=0.6)]}
    templates["Bubble"] = {"name": "Bubble", "components": [sprite("bubble.svg", [1.3, 1.3], 9), sound("pop.wav", awake=True, volume=0.5)]}
    return {"templates": templates, "objects": objects}


def main():
    for name, dead, note in [("Main1", False, "The house with the living cat: five rooms, the need meters, the pantry, the bathroom."),
                             ("Main2", True, "The house after the cat's death: darker rooms, the revival food in the pantry.")]:
        path = os.path.join(OUT, name + ".json")
        with open(path, "w") as f:
            f.write("// " + note + " Written by tools/scenegen/house.py.\n")
            json.dump(scene(dead), f, indent=1)
            f.write("\n")
        print("wrote", os.path.relpath(path))


if __name__ == "__main__":
    sys.exit(main())
