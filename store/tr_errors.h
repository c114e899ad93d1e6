// Exception classes of the store. Every error the store raises derives from
// Exception, so the programs can show any of them with its class name and
// message without knowing the concrete type. Messages are UTF-8 (values from
// the store inside them are converted from Windows-1252).
#pragma once

#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    virtual const char* ClassName() const noexcept { return "Exception"; }
    std::string Message() const { return what(); }
};

#define TR_DECLARE_EXCEPTION(Name, Base)                                                                     \
    class Name : public Base {                                                                               \
    public:                                                                                                  \
        explicit Name(const std::string& message) : Base(message) {}                                         \
        const char* ClassName() const noexcept override { return #Name; }                                    \
    }

// An index outside a list, or an item handed to a list it does not belong to.
TR_DECLARE_EXCEPTION(EListError, Exception);
// A date that names no calendar day, or a text that is no number.
TR_DECLARE_EXCEPTION(EConvertError, Exception);
// A value the key file cannot hold (too long, too many, out of range). Raised
// before anything is changed, so nothing is lost silently.
TR_DECLARE_EXCEPTION(ELimitError, Exception);
// File input and output. Opening and creating failures are distinct so the
// callers can word their messages; catching EFileError catches all three.
TR_DECLARE_EXCEPTION(EFileError, Exception);
TR_DECLARE_EXCEPTION(EFOpenError, EFileError);
TR_DECLARE_EXCEPTION(EFCreateError, EFileError);
// Sealing or opening a sealed key file failed for a reason other than the
// password (the key derivation found too little memory).
TR_DECLARE_EXCEPTION(ESealError, Exception);
// Cipher engine.
TR_DECLARE_EXCEPTION(EDCP_hash, Exception);
TR_DECLARE_EXCEPTION(EDCP_cipher, Exception);
TR_DECLARE_EXCEPTION(EDCP_blockcipher, EDCP_cipher);

#undef TR_DECLARE_EXCEPTION
