// Named values that cross the window's units: the kind of a category tree
// node (which decides what the right side shows and which commands apply),
// the pages of the info notebook, and what a double click on a key does.
#pragma once

enum TNodeKind : unsigned char {
    nkNoFocus = 0, // the tree has nodes but none is focused
    nkKeysRoot = 1,
    nkCategory = 2,
    nkTanListsRoot = 3,
    nkTanList = 4,
    nkWelcome = 5,
    nkNone = 6, // the tree is empty
};

// The pages of the info notebook nbInfoArea, in their order.
enum TInfoPage : unsigned char {
    ipStartPage = 0,
    ipKeyList = 1,
    ipTanList = 2,
};

// "DoubleClickAction" of the user settings. The stored values are these
// numbers; 3 does nothing as 1 does, any other value edits.
enum TDoubleClickAction : unsigned char {
    dcEditKey = 0,
    dcNothing = 1,
    dcGotoAddress = 2,
};

constexpr TDoubleClickAction DoubleClickActionFromSetting(int value) {
    return value == dcGotoAddress ? dcGotoAddress : value == dcNothing || value == 3 ? dcNothing : dcEditKey;
}
