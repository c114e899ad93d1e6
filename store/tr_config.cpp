/*
 * Holds the two shared store settings, each taken from its environment variable when set and
 * non-empty, or from the build-time default otherwise. Both are read together on first use and
 * kept until ReloadStoreSettings reads them again.
 */
#include "tr_config.h"

#include <cstdlib>

#ifndef TRESORIA_DEFAULT_FILE_PASSPHRASE
#error "TRESORIA_DEFAULT_FILE_PASSPHRASE must be defined by the build"
#endif
#ifndef TRESORIA_DEFAULT_FIELD_KEY
#error "TRESORIA_DEFAULT_FIELD_KEY must be defined by the build"
#endif

namespace {

struct TStoreSettings {
    AnsiString FilePassphrase;
    AnsiString FieldKey;
};

AnsiString FromEnvironment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return (value && *value) ? AnsiString(value) : AnsiString(fallback);
}

TStoreSettings ReadSettings() {
    return {FromEnvironment("TRESORIA_FILE_PASSPHRASE", TRESORIA_DEFAULT_FILE_PASSPHRASE),
            FromEnvironment("TRESORIA_FIELD_KEY", TRESORIA_DEFAULT_FIELD_KEY)};
}

TStoreSettings& Settings() {
    // A function-local static is initialised once, on the first call, even when threads race to
    // it.
    static TStoreSettings settings = ReadSettings();
    return settings;
}

} // namespace

const AnsiString& FilePassphrase() {
    return Settings().FilePassphrase;
}

const AnsiString& FieldKey() {
    return Settings().FieldKey;
}

void ReloadStoreSettings() {
    Settings() = ReadSettings();
}
