// The two secrets both programs must share to read each other's key files: the
// passphrase of the file's outer layer and the key of the master password
// field. Build-time defaults, overridable by TRESORIA_FILE_PASSPHRASE and
// TRESORIA_FIELD_KEY in the environment (an empty variable counts as unset).
// Never log or print these values.
#pragma once

#include "tr_codepage.h"

const AnsiString& FilePassphrase();
const AnsiString& FieldKey();
// Reads the environment again (the values are read once on first use).
void ReloadStoreSettings();
