#!/usr/bin/env python3
"""Draws the command and tree pictures of tresafe as one consistent set.

Every picture is a 16 x 16 SVG built from a few base glyphs (page, folder,
key, sheet, ...) and small badges in the lower right corner (plus, cross,
pencil, arrow). Run it from this folder to write the .svg files again.
"""

OUTLINE = "#2d4a6b"
BLUE = "#3d7cc9"
GOLD = "#e0a526"
GOLD_DARK = "#9a6a0c"
PAPER = "#ffffff"
FOLDER = "#f2c14e"
FOLDER_DARK = "#b8860b"
GREEN = "#3c9a3c"
RED = "#c8372d"
GREY = "#7a7a7a"


def page(x=2.5, y=1.5, w=10, h=13):
    f = 3
    return (f'<path d="M{x},{y} h{w-f} l{f},{f} v{h-f} h{-w} z" fill="{PAPER}" stroke="{OUTLINE}"/>'
            f'<path d="M{x+w-f},{y} v{f} h{f}" fill="none" stroke="{OUTLINE}"/>')


def lines(x=4.5, y=6, n=4, w=6):
    return "".join(f'<path d="M{x},{y+2*i}h{w}" stroke="{BLUE}" stroke-width="1"/>' for i in range(n))


def folder(opened=False):
    body = (f'<path d="M1.5,3.5 h5 l1.5,1.5 h6.5 v9 h-13 z" fill="{FOLDER}" stroke="{FOLDER_DARK}"/>')
    if opened:
        body += f'<path d="M1.5,14.5 l2.5,-6 h11 l-2.5,6 z" fill="#f8d77f" stroke="{FOLDER_DARK}"/>'
    return body


def key(x=0, y=0, colour=GOLD, dark=GOLD_DARK):
    # Bow on the left, the bit to the right: reads at 16 pixels and leaves the
    # lower right corner free for a badge.
    return (f'<g transform="translate({x},{y})">'
            f'<path d="M7,6.5 h7.5 M12,6.5 v2.5 M14.2,6.5 v2" stroke="{dark}" stroke-width="1.8"/>'
            f'<circle cx="4.5" cy="6.5" r="3.7" fill="{colour}" stroke="{dark}"/>'
            f'<circle cx="3.6" cy="6.5" r="1.1" fill="{PAPER}"/></g>')


def sheet(x=1.5, y=2.5, w=11, h=11):
    grid = "".join(f'<path d="M{x+1},{y+3+2.5*i}h{w-2}" stroke="{BLUE}" stroke-width="0.8"/>' for i in range(3))
    return (f'<rect x="{x}" y="{y}" width="{w}" height="{h}" fill="{PAPER}" stroke="{OUTLINE}"/>'
            f'<rect x="{x}" y="{y}" width="{w}" height="2.5" fill="{BLUE}"/>' + grid +
            f'<path d="M{x+4},{y+2.5}v{h-2.5}" stroke="{BLUE}" stroke-width="0.8"/>')


def card(x=1.5, y=4.5, w=12, h=8):
    return (f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="1" fill="{PAPER}" stroke="{OUTLINE}"/>'
            f'<text x="{x+w/2}" y="{y+h-2}" font-family="DejaVu Sans, sans-serif" font-size="6" '
            f'font-weight="bold" text-anchor="middle" fill="{BLUE}">TAN</text>')


def padlock(x=0, y=0, s=1.0, colour=GOLD, dark=GOLD_DARK):
    return (f'<g transform="translate({x},{y}) scale({s})">'
            f'<path d="M5,7.5 v-2.5 a3,3 0 0 1 6,0 v2.5" fill="none" stroke="{GREY}" stroke-width="1.6"/>'
            f'<rect x="3.5" y="7.5" width="9" height="7" rx="1" fill="{colour}" stroke="{dark}"/>'
            f'<circle cx="8" cy="10.5" r="1.1" fill="{dark}"/><path d="M8,11v2" stroke="{dark}"/></g>')


def globe():
    return (f'<circle cx="8" cy="8" r="6.5" fill="#cfe3f7" stroke="{BLUE}"/>'
            f'<ellipse cx="8" cy="8" rx="3" ry="6.5" fill="none" stroke="{BLUE}"/>'
            f'<path d="M1.5,8h13 M2.5,4.5h11 M2.5,11.5h11" stroke="{BLUE}" stroke-width="0.8"/>')


def floppy():
    return (f'<path d="M1.5,1.5 h11 l2,2 v11 h-13 z" fill="{BLUE}" stroke="{OUTLINE}"/>'
            f'<rect x="4" y="1.5" width="7" height="4.5" fill="{PAPER}" stroke="{OUTLINE}"/>'
            f'<rect x="8.5" y="2.5" width="1.5" height="2.5" fill="{OUTLINE}"/>'
            f'<rect x="3.5" y="9" width="9" height="5.5" fill="{PAPER}" stroke="{OUTLINE}"/>')


def funnel():
    return f'<path d="M1.5,2.5 h13 l-5,6 v5 l-3,1.5 v-6.5 z" fill="#cfe3f7" stroke="{BLUE}"/>'


def person(x=0, y=0):
    return (f'<g transform="translate({x},{y})"><circle cx="6" cy="4.5" r="2.5" fill="{BLUE}"/>'
            f'<path d="M1.5,13 a4.5,4.5 0 0 1 9,0 z" fill="{BLUE}"/></g>')


# Badges in the lower right corner, on a white halo so they read on any glyph.
def badge_plus():
    return (f'<circle cx="12" cy="12" r="3.6" fill="{GREEN}" stroke="{PAPER}"/>'
            f'<path d="M12,10v4M10,12h4" stroke="{PAPER}" stroke-width="1.4"/>')


def badge_cross():
    return (f'<circle cx="12" cy="12" r="3.6" fill="{RED}" stroke="{PAPER}"/>'
            f'<path d="M10.6,10.6l2.8,2.8M13.4,10.6l-2.8,2.8" stroke="{PAPER}" stroke-width="1.4"/>')


def badge_pencil():
    return (f'<path d="M9,15 l0.6,-2.4 l5,-5 l1.8,1.8 l-5,5 z" fill="{GOLD}" stroke="{OUTLINE}" '
            f'stroke-width="0.8" stroke-linejoin="round"/>')


def badge_arrow(colour=GREEN):
    return (f'<circle cx="12" cy="12" r="3.6" fill="{colour}" stroke="{PAPER}"/>'
            f'<path d="M10,12h3.5M12,10.2l1.8,1.8l-1.8,1.8" fill="none" stroke="{PAPER}" stroke-width="1.3"/>')


def badge_copy():
    return (f'<rect x="9.5" y="8.5" width="5" height="6" fill="{PAPER}" stroke="{OUTLINE}"/>'
            f'<rect x="7.5" y="6.5" width="5" height="6" fill="{PAPER}" stroke="{OUTLINE}"/>')


def text(t, x=8, y=11.5, size=7, colour=OUTLINE):
    return (f'<text x="{x}" y="{y}" font-family="DejaVu Sans, sans-serif" font-size="{size}" font-weight="bold" '
            f'text-anchor="middle" fill="{colour}">{t}</text>')


ICONS = {
    "newfile": page() + lines() + badge_plus(),
    "openfile": folder(opened=True),
    "savefile": floppy(),
    "savefileas": floppy() + badge_pencil(),
    "closefile": page() + lines() + badge_cross(),
    "exit": (f'<rect x="2.5" y="1.5" width="7" height="13" fill="#a8743a" stroke="#6b4420"/>'
             f'<circle cx="8" cy="8.5" r="0.8" fill="{GOLD}"/>' + badge_arrow(RED)),
    "about": (f'<circle cx="8" cy="8" r="6.5" fill="{BLUE}" stroke="{OUTLINE}"/>' +
              text("i", 8, 12, 10, PAPER)),
    "homepage": globe(),
    "update": (f'<path d="M3,8 a5,5 0 0 1 9,-3" fill="none" stroke="{GREEN}" stroke-width="2"/>'
               f'<path d="M13,2 v4 h-4 z" fill="{GREEN}"/>'
               f'<path d="M13,8 a5,5 0 0 1 -9,3" fill="none" stroke="{GREEN}" stroke-width="2"/>'
               f'<path d="M3,14 v-4 h4 z" fill="{GREEN}"/>'),
    "category": folder(),
    "newcategory": folder() + badge_plus(),
    "delcategory": folder() + badge_cross(),
    "editcategory": folder() + badge_pencil(),
    "key": key(),
    "newkey": key() + badge_plus(),
    "delkey": key() + badge_cross(),
    "editkey": key() + badge_pencil(),
    "gotourl": globe() + badge_arrow(),
    "printkey": (f'<rect x="4" y="1.5" width="8" height="5" fill="{PAPER}" stroke="{OUTLINE}"/>'
                 f'<rect x="1.5" y="6" width="13" height="6" rx="1" fill="{GREY}" stroke="{OUTLINE}"/>'
                 f'<rect x="4" y="10" width="8" height="4.5" fill="{PAPER}" stroke="{OUTLINE}"/>'
                 f'<circle cx="12.5" cy="8" r="0.8" fill="{GREEN}"/>'),
    "keys": key(0, 4, "#d9d9d9", GREY) + key(0, -2),
    "tanlists": sheet(3.5, 0.5) + sheet(1.5, 3.5),
    "tanlist": sheet(),
    "newtanlist": sheet() + badge_plus(),
    "deltanlist": sheet() + badge_cross(),
    "edittanlist": sheet() + badge_pencil(),
    "tan": card(),
    "newtan": card() + badge_plus(),
    "deltan": card() + badge_cross(),
    "edittan": card() + badge_pencil(),
    "nexttan": card() + badge_arrow(),
    "appendtans": card(3.5, 1.5) + card(1.5, 4.5) + badge_plus(),
    "masterpwd": padlock(),
    "copyuser": person() + badge_copy(),
    "copypassword": text("***", 6, 9, 7, OUTLINE) + badge_copy(),
    "copyreference": text("#", 5, 10, 9, OUTLINE) + badge_copy(),
    # The one-time code: a clock face, since the code lasts only its period.
    "copyotp": (f'<circle cx="6" cy="6" r="4.8" fill="{PAPER}" stroke="{OUTLINE}"/>'
                f'<path d="M6,3 v3 h2.2" fill="none" stroke="{RED}" stroke-width="1.1"/>') + badge_copy(),
    "welcome": (f'<path d="M1.5,8 l6.5,-6 l6.5,6" fill="none" stroke="{RED}" stroke-width="1.6"/>'
                f'<path d="M3.5,7.5 v7 h9 v-7" fill="{PAPER}" stroke="{OUTLINE}"/>'
                f'<rect x="6.5" y="10" width="3" height="4.5" fill="{BLUE}"/>'),
    "filter": funnel(),
    "filterclear": funnel() + badge_cross(),
    "taskbar": (f'<rect x="1.5" y="3.5" width="13" height="9" fill="#cfe3f7" stroke="{OUTLINE}"/>'
                f'<rect x="1.5" y="10" width="13" height="2.5" fill="{BLUE}"/>'
                f'<rect x="2.5" y="10.5" width="3" height="1.5" fill="{PAPER}"/>'),
}
# The task bar strip's close command: the strip with a cross.
ICONS["closetaskbar"] = ICONS["taskbar"] + badge_cross()


def svg(body, size=16):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" viewBox="0 0 16 16">'
            f'{body}</svg>\n')


def main():
    for name, body in ICONS.items():
        with open(f"{name}.svg", "w", encoding="utf-8") as out:
            out.write(svg(body))
    # The program: a padlock on a blue shield; the key file type: a page with a padlock.
    shield = (f'<path d="M8,0.8 l6.5,2.2 v4.5 c0,4 -3,6.8 -6.5,7.9 c-3.5,-1.1 -6.5,-3.9 -6.5,-7.9 v-4.5 z" '
              f'fill="{BLUE}" stroke="{OUTLINE}" stroke-width="0.6"/>')
    with open("tresafe.svg", "w", encoding="utf-8") as out:
        out.write(svg(shield + padlock(2.4, 2.6, 0.7), 64))
    with open("keyfile.svg", "w", encoding="utf-8") as out:
        out.write(svg(page() + padlock(4, 5, 0.6), 64))


if __name__ == "__main__":
    main()
