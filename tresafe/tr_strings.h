// The program's string table: messages of the document lifecycle under the
// numbers they have always had, so a number names one text everywhere.
#pragma once

#include <QString>

enum TStringId : int {
    kStrFileInUseText = 65152,
    kStrModifiedHead = 65153,
    kStrQuerySaveText = 65154,
    kStrOpenPasswordHead = 65169,
    kStrOpenPasswordText = 65170,
    kStrReadOnlyAttrHead = 65179,
    kStrReadOnlyAttrText = 65180,
    kStrReadOnlyModifiedHead = 65181,
    kStrReadOnlyModifiedText = 65182,
    kStrFileInUseHead = 65183,
    kStrClearRecentHead = 65187,
    kStrClearRecentText = 65188,
    kStrBadHeaderHead = 65192,
    kStrBadHeaderText = 65193,
    kStrNotFoundHead = 65194,
    kStrNotFoundText = 65195,
    kStrNewerVersionHead = 65196,
    kStrNewerVersionText = 65197,
    kStrImportTitle = 65208,
    kStrOpenTitle = 65209,
    kStrChangePasswordHead = 65210,
    kStrChangePasswordText = 65211,
    kStrNewPasswordHead = 65212,
    kStrNewPasswordText = 65213,
    // Sealed files, files cut short and the format question.
    kStrSealedRefusedHead = 65300,
    kStrSealedRefusedText = 65301,
    kStrIncompleteHead = 65302,
    kStrIncompleteText = 65303,
    kStrImportIncompleteText = 65304,
    kStrSealQuestionHead = 65305,
    kStrSealQuestionText = 65306,
    kStrSaveAsOwnNameHead = 65307,
    kStrSaveAsOwnNameText = 65308,
    kStrLockLostHead = 65309,
    kStrLockLostText = 65310,
    kStrOldCopiesHead = 65311,
    kStrOldCopiesText = 65312,
    kStrOldCopiesChange = 65313,
    kStrOldCopiesLater = 65314,
};

// The text of a number; an unknown number gives an empty text.
QString LoadStr(int id);
