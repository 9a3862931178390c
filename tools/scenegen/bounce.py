#!/usr/bin/env python3
"""Writes the bounce game's scene, assets/scenes/Bounce.json: a ball that hops from block to
block, its menus, score and sound. The scene is data; this script is how it is authored, so
edit it and run it again rather than editing the JSON by hand."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scenekit import (BROWN, WHITE, call, icon_button, img, label, new_best, panel, row, rt, score_plate,  # noqa: E402,F401
                      text, write_json)

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "scenes")

VIEW = 6.5              # half the view's height in world units
BALL = 0.4              # the ball's drawn size; its collider is a circle just inside it
BALL_MASS = 0.64        # a hop on level ground reaches 2.77: the first hop lands centred, and a player
                        # who waits while the landed block sinks can shorten any hop onto the centre
BLOCK_DRAG = 6.0       # a landed block sinks at about 5.5 units a second at most
PILLAR = [1.0, 10.0]    # an obstacle's drawn size: a flat top on a column that runs off the screen
COLOURS = [[1.0, 0.353, 0.373, 1], [1.0, 0.784, 0.239, 1], [0.239, 0.757, 1.0, 1],
           [0.357, 0.839, 0.478, 1], [0.71, 0.482, 1.0, 1], [1.0, 0.541, 0.239, 1]]


def click():
    return call("GameController", "AudioManager.PlayEffects", "bounce_click.wav")


def home(size=96):
    # Back to the cat's house, whichever house it lives in now.
    return icon_button("Home", "bounce_icon_house.svg", [0, 0], [click(), call("GameController", "LoadScene.GoToMain")],
                       size=size)


def audio_button(name, efx, on, off):
    op = "AudioButton.EfxButtonClicked" if efx else "AudioButton.MusicButtonClicked"
    path = "HUD/MainMenu/" + name
    return icon_button(name, on, [0, 0], [call(path, op)], extra={
        "type": "AudioButton", "efx": efx, "spriteButton": path,
        "musicOnSprite": "bounce_icon_music_on.svg", "musicOffSprite": "bounce_icon_music_off.svg",
        "efxOnSprite": "bounce_icon_sfx_on.svg", "efxOffSprite": "bounce_icon_sfx_off.svg"})


def hud():
    main_menu = {"name": "MainMenu", "children": [
        {"name": "TitleBadge", "position": [0, -250, 0], "components": [rt([0.5, 0.5], [0.5, 0.5], [460, 192]),
                                                                       img("bounce_title_badge.svg")],
         "children": [label("Title", "Block Hop", 58, [0, -10], [400, 80])]},
        {"name": "Best", "position": [0, -112, 0], "components": [rt([0.5, 0.5], [0.5, 0.5], [240, 74]),
                                                                img("bounce_plate.svg")],
         "children": [label("Caption", "Best", 18, [0, -46], [200, 26], WHITE),
                      label("Value", "0", 34, [0, 0], [200, 56], BROWN)]},
        {"name": "TapHint", "position": [40, 170, 0], "components": [rt([0.5, 0.5], [0.5, 0.5], [120, 150]),
                                                                   img("bounce_tap_hint.svg", raycastTarget=False)]},
        label("TapLabel", "Tap to hop", 30, [0, 270], [400, 44], WHITE),
    ] + row([audio_button("Music", False, "bounce_icon_music_on.svg", "bounce_icon_music_off.svg"),
             audio_button("Effects", True, "bounce_icon_sfx_on.svg", "bounce_icon_sfx_off.svg"),
             home()], 380)}
    # The first run's lesson, shown at the first landing until the player has hopped on in time.
    hint = {"name": "Hint", "active": False, "position": [0, -110, 0], "components": [
        rt([0.5, 0.5], [0.5, 0.5], [420, 120]), img("bounce_hint.svg", raycastTarget=False)], "children": [
            label("Line1", "This block sinks!", 28, [0, -22], [400, 40], BROWN),
            label("Line2", "Tap again before it is gone", 22, [0, 14], [400, 34], BROWN)]}
    gameplay = {"name": "Gameplay", "active": False, "children": [
        label("Score", "0", 84, [0, -330], [300, 110], WHITE), hint,
        icon_button("Pause", "bounce_icon_pause.svg", [-60, 60], [call("GameController", "UIManager.ShowPauseMenu")],
                    size=84, anchor=(1, 0))]}
    pause = panel("Pause", "Paused", [
        label("Hint", "Take a breather", 24, [0, -90], [380, 36], BROWN)] + row([
            icon_button("Resume", "bounce_icon_play.svg", [0, 0], [call("GameController", "UIManager.HidePauseMenu")], size=86),
            icon_button("Restart", "bounce_icon_restart.svg", [0, 0], [call("GameController", "GameManager.RestartGame")],
                        size=86),
            icon_button("Menu", "bounce_icon_menu.svg", [0, 0], [call("GameController", "UIManager.ShowMainMenu")], size=86),
            home(86)], 60, step=98))
    over = panel("GameOver", "Game over", [
        score_plate("ScorePlate", "Score", "Value", -120),
        score_plate("BestPlate", "Best", "Value", -15),
        score_plate("CoinsPlate", "Coins won", "Value", 90, "+0", coin=True), new_best()] + row([
            icon_button("Restart", "bounce_icon_restart.svg", [0, 0], [call("GameController", "GameManager.RestartGame")]),
            icon_button("Menu", "bounce_icon_menu.svg", [0, 0], [call("GameController", "UIManager.ShowMainMenu")]),
            home()], 190))
    perfect = {"name": "Perfect", "position": [120, -250, 0],
               "components": [rt([0.5, 0.5], [0.5, 0.5], [10, 10]), {"type": "Animator", "controller": "bounce_perfect.json"}],
               "children": [{"name": "Burst", "active": False, "components": [rt([0.5, 0.5], [0.5, 0.5], [170, 170]),
                                                                             img("bounce_star.svg", raycastTarget=False)],
                             "children": [label("Label", "Perfect!", 28, [0, 0], [170, 50], WHITE)]}]}
    # Escape (a phone's back button, a gamepad's B) is one step back: a run pauses, a pause
    # resumes, a menu or a game-over card goes home. A gamepad's Start pauses and resumes.
    escape = {"name": "EscapeKey", "components": [{"type": "KeyControl", "keys": ["Escape"], "targets": [
        "HUD/Pause/Card/Resume", "HUD/Gameplay/Pause", "HUD/MainMenu/Home", "HUD/GameOver/Card/Home"]}]}
    start = {"name": "StartKey", "components": [{"type": "KeyControl", "keys": ["Pad Start"], "targets": [
        "HUD/Pause/Card/Resume", "HUD/Gameplay/Pause"]}]}
    # A gamepad's A plays on from a pause or a game-over card (in a run it hops).
    again = {"name": "AgainKey", "components": [{"type": "KeyControl", "keys": ["Pad A"], "targets": [
        "HUD/Pause/Card/Resume", "HUD/GameOver/Card/Restart"]}]}
    return {"name": "HUD", "components": [{"type": "Canvas", "sortingOrder": 10}],
            "children": [gameplay, perfect, main_menu, pause, over, escape, start, again]}


def scene():
    objects = []
    objects.append({"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10], "components": [
        {"type": "Camera", "orthographic": True, "orthographicSize": VIEW, "backgroundColor": [0.55, 0.78, 0.97, 1],
         "keepShape": [9, 16]},
        {"type": "AudioListener"},
        {"type": "CameraFollowTarget", "TargetXFollow": "Ball", "speed": 6, "xOffset": 1.5, "uIManager": "GameController"}],
        # The sky moves with the camera, behind everything.
        "children": [{"name": "Sky", "position": [0, 0, 15], "components": [
            {"type": "SpriteRenderer", "sprite": "bounce_backdrop_portrait.svg", "size": [VIEW * 2 * 540 / 960, VIEW * 2],
             "sortingOrder": -10}]}]})
    objects.append({"name": "TrailPaint", "components": [{"type": "Material", "color": WHITE}]})
    objects.append({"name": "Ball", "tag": "Player", "position": [-1.5, -0.8, 0], "components": [
        {"type": "SpriteRenderer", "sprite": "bounce_ball.svg", "size": [BALL, BALL], "sortingOrder": 6},
        {"type": "Rigidbody2D", "mass": BALL_MASS, "gravityScale": 3, "freezeRotation": True},
        {"type": "CircleCollider2D", "radius": BALL * 0.47, "friction": 0.6, "bounciness": 0},
        {"type": "BouncePlayer", "spriteRenderer": "Ball", "trailMaterial": "TrailPaint", "gm": "GameController"}],
        "children": [
            {"name": "Shine", "components": [{"type": "SpriteRenderer", "sprite": "bounce_ball_shine.svg",
                                              "size": [BALL, BALL], "sortingOrder": 7}]},
            # On a child, so the ball hears that it left the view as it goes, not when its trail has faded.
            {"name": "Trail", "components": [{"type": "TrailRenderer", "material": "TrailPaint", "time": 0.35,
                                              "minVertexDistance": 0.04, "startWidth": 0.3, "endWidth": 0.04,
                                              "startColor": [1, 1, 1, 0.85], "endColor": [1, 1, 1, 0],
                                              "sortingOrder": 5}]}]})
    objects.append({"name": "Sounds", "children": [
        {"name": "Music", "components": [{"type": "AudioSource", "clip": "bounce_menu.wav", "loop": True,
                                          "playOnAwake": False, "volume": 1.0, "outputAudioMixerGroup": "Music"}]},
        {"name": "Effects", "components": [{"type": "AudioSource", "playOnAwake": False,
                                            "outputAudioMixerGroup": "Effects"}]}]})
    # GameManager comes before UIManager: the tap that starts play from the menu does not hop.
    objects.append({"name": "GameController", "components": [
        {"type": "GameManager", "uIManager": "GameController", "scoreManager": "GameController", "player": "Ball",
         "playerRigidbody2D": "Ball", "obstaclePrefab": "Obstacle", "cam": "Main Camera",
         "perfectAnimator": "HUD/Perfect", "minYObstaclePosition": -4.0, "maxYObstaclePosition": 2.0,
         "obstacleColors": COLOURS, "coins": "HUD/GameOver/Card/CoinsPlate/Value"},
        {"type": "UIManager", "mainMenuGui": "HUD/MainMenu", "pauseGui": "HUD/Pause", "gameplayGui": "HUD/Gameplay",
         "gameOverGui": "HUD/GameOver"},
        {"type": "ScoreManager", "currentScoreLabel": "HUD/Gameplay/Score", "highScoreLabel": "HUD/MainMenu/Best/Value",
         "currentScoreGameOverLabel": "HUD/GameOver/Card/ScorePlate/Value",
         "highScoreGameOverLabel": "HUD/GameOver/Card/BestPlate/Value", "newBestMark": "HUD/GameOver/Card/NewBest"},
        {"type": "AudioManager", "efxSource": "Sounds/Effects", "musicSource": "Sounds/Music",
         "menuMusic": "bounce_menu.wav", "gameMusic": "bounce_game.wav", "buttonClick": "bounce_click.wav",
         "hit": "bounce_hit.wav", "gameOver": "bounce_gameover.wav", "perfect": "bounce_perfect.wav"},
        {"type": "LoadScene"}]})
    objects.append(hud())
    # How long the landed block may sink before the next is out of reach, drawn on its face.
    objects.append({"name": "Gauge", "active": False, "components": [
        {"type": "SpriteRenderer", "sprite": "bounce_gauge.svg", "size": [0.8, 0.16], "pivot": [0, 0.5],
         "sortingOrder": 4}], "children": [
            {"name": "Track", "components": [
                {"type": "SpriteRenderer", "sprite": "bounce_gauge.svg", "size": [0.8, 0.16], "pivot": [0, 0.5],
                 "color": [0.16, 0.1, 0.06, 0.45], "sortingOrder": 3}]}]})
    objects.append({"name": "Coach", "components": [
        {"type": "HopCoach", "gm": "GameController", "hint": "HUD/Gameplay/Hint", "gauge": "Gauge", "key": "hopLearned"}]})
    # Entering the game now and then shows an interstitial, at the rate the ads object sets.
    objects.append({"name": "Adverts", "components": [{"type": "ShowInterstitialOnInit", "LOCAL": False}]})
    templates = {"Obstacle": {"name": "Obstacle", "tag": "Obstacle", "components": [
        # Still until the ball lands on it; then it falls straight down.
        # Its drag lets a landed block sink at a steady pace, so the moment to hop again is
        # wide enough for a person's timing rather than a few frames.
        {"type": "Rigidbody2D", "bodyType": 1, "mass": 5, "linearDrag": BLOCK_DRAG},
        {"type": "BoxCollider2D", "size": [1, 1], "friction": 0.6, "bounciness": 0},
        {"type": "SpriteRenderer", "sprite": "bounce_pillar.svg", "size": PILLAR, "pivot": [0.5, 1 - 0.5 / PILLAR[1]],
         "sortingOrder": 2},
        {"type": "Obstacle"}]}}
    return {"templates": templates, "objects": objects}


def main():
    write_json(OUT, "Bounce", "The bounce game: a ball hops from block to block.", scene(), "bounce.py")


if __name__ == "__main__":
    sys.exit(main())
