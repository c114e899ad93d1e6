/*
 * Implements the store's streams. The owning memory stream zeros its bytes before it drops or
 * replaces them, and the view stream keeps reads and writes inside a fixed buffer. The key file
 * stream reads fixed and counted fields, and with a source attached it holds only a window of the
 * content. Read, Remaining and ReadCountedText call Pull to refill that window. Position adds
 * FBase to the window position, so callers always see offsets into the whole content.
 */
#include "tr_stream.h"

#include <algorithm>
#include <cstring>

#include "tr_errors.h"
#include "tr_scramble.h"
#include "tr_wipe.h"

void TStream::WriteBuffer(const void* buffer, std::size_t count) {
    if (Write(buffer, count) != count)
        throw EFileError("Fehler beim Schreiben in einen Datenstrom");
}

TMemoryStream::~TMemoryStream() {
    Wipe(FData);
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
    // Not Remaining(): a subclass may count a content larger than this buffer.
    const std::size_t n = std::min(count, FPosition < FData.size() ? FData.size() - FPosition : 0);
    if (n > 0)
        std::memcpy(buffer, FData.data() + FPosition, n);
    FPosition += n;
    return n;
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count) {
    if (count == 0)
        return 0;
    // When the position stands past the end, resize fills the gap with zero bytes before the copy
    // lands behind it.
    if (FPosition + count > FData.size())
        FData.resize(FPosition + count);
    std::memcpy(FData.data() + FPosition, buffer, count);
    FPosition += count;
    return count;
}

void TMemoryStream::SetSize(std::size_t size) {
    if (size < FData.size()) {
        // A shrinking resize keeps the dropped bytes in the string's capacity, so they are zeroed
        // first.
        WipeMemory(FData.data() + size, FData.size() - size);
    }
    FData.resize(size);
    FPosition = std::min(FPosition, size);
}

void TMemoryStream::Clear() {
    Wipe(FData);
    FData.clear();
    FPosition = 0;
}

void TMemoryStream::Assign(std::string data) {
    Wipe(FData);
    FData = std::move(data);
    FPosition = 0;
}

std::string TMemoryStream::TakeData() {
    std::string data = std::move(FData);
    // A moved-from string is only valid, not surely empty; clear makes the stream empty as
    // promised.
    FData.clear();
    FPosition = 0;
    return data;
}

std::size_t TBufferViewStream::Read(void* buffer, std::size_t count) {
    const std::size_t n = std::min(count, Remaining());
    if (n > 0)
        std::memcpy(buffer, FData + FPosition, n);
    FPosition += n;
    return n;
}

std::size_t TBufferViewStream::Write(const void* buffer, std::size_t count) {
    const std::size_t n = std::min(count, Remaining());
    // memmove, not memcpy: two views over one buffer may hand in overlapping source and target.
    if (n > 0)
        std::memmove(FData + FPosition, buffer, n);
    FPosition += n;
    return n;
}

void TSecretMemoryStream::WriteText(std::string_view text) {
    if (!text.empty())
        Write(text.data(), text.size());
}

std::string TSecretMemoryStream::ReadFixed(std::size_t n) {
    std::string result;
    ReadFixed(n, result);
    return result;
}

void TSecretMemoryStream::ReadFixed(std::size_t n, std::string& out) {
    // Sizing to Remaining first lets a stream with a source pull before reading; the second resize
    // keeps only what Read really delivered.
    out.resize(std::min(n, Remaining()));
    out.resize(Read(out.data(), out.size()));
    if (out.size() < n)
        FRanShort = true;
}

void TSecretMemoryStream::AttachSource(TSource source, std::size_t contentSize) {
    FSource = std::move(source);
    // The content is never taken as smaller than what is already held. Example: 100 bytes held at
    // base 0 with contentSize 40 gives 100, and the stream counts as exhausted at once.
    FContentSize = std::max(contentSize, FBase + TMemoryStream::Size());
    FExhausted = FContentSize == FBase + TMemoryStream::Size();
}

std::size_t TSecretMemoryStream::Read(void* buffer, std::size_t count) {
    if (FSource)
        Pull(count);
    return TMemoryStream::Read(buffer, count);
}

std::size_t TSecretMemoryStream::Remaining() {
    if (FSource)
        Pull(1);
    return TStream::Remaining();
}

void TSecretMemoryStream::SetPosition(std::size_t position) {
    // A position before the window clamps to the window's first byte.
    TMemoryStream::SetPosition(position > FBase ? position - FBase : 0);
}

void TSecretMemoryStream::Pull(std::size_t count) {
    // Large enough that pulling and dropping cost nothing next to the parsing, small
    // next to a file of many keys; every record fits (at most about 128 KiB).
    constexpr std::size_t kPullSize = 256 * 1024;
    constexpr std::size_t kDropAfter = 1024 * 1024;
    std::size_t position = TMemoryStream::Position();
    const std::size_t held = TMemoryStream::Size();
    // Nothing to do when the window already holds count bytes behind the position.
    if (FExhausted || (position <= held && held - position >= count))
        return;

    std::string window = TakeData();
    // Drops only once the position is at least 1 MiB in and inside the window. Example: position
    // 1.5 MiB in a 2 MiB window keeps 0.5 MiB, and FBase grows by 1.5 MiB.
    if (position >= kDropAfter && position <= window.size()) {
        window.erase(0, position);
        FBase += position;
        position = 0;
    }
    const std::size_t end = FBase + window.size();
    const std::size_t missing = position + count > window.size() ? position + count - window.size() : 0;
    // Rounds up to 16. Example: missing 300001 gives 300016, and missing 10 gives the full 262144.
    // The cap below is the only thing that makes a request not a multiple of 16, and it applies
    // only at the content's end.
    std::size_t want = (std::max(missing, kPullSize) + 15) / 16 * 16;
    want = std::min(want, FContentSize > end ? FContentSize - end : 0);
    const std::size_t old = window.size();
    window.resize(old + want);
    const std::size_t got = want > 0 ? FSource(window.data() + old, want) : 0;
    window.resize(old + got);
    // Fewer bytes than asked means the source has ended.
    if (got < want || FBase + window.size() >= FContentSize) {
        FExhausted = true;
        FContentSize = FBase + window.size(); // a source that ended early ends the content
    }
    Assign(std::move(window));
    // Assign put the position back to 0, so the window-relative position is restored afterwards.
    TMemoryStream::SetPosition(position);
}

std::string TSecretMemoryStream::ReadCountedText(const std::string& key) {
    return ReadCountedText([&key](const std::string& text) { return ScrambleText(text, key); });
}

std::string TSecretMemoryStream::ReadCountedText(const TUnscramble& unscramble) {
    const std::string lengthField = ReadFixed(2);
    if (lengthField.size() < 2)
        return {};
    const std::size_t length = TextToWord(unscramble(lengthField));
    if (FSource && length > 0)
        Pull(length); // so that the end of a source of unknown size is known below
    if (length == 0)
        return {};
    if (length > Remaining()) {
        FRanShort = true;
        return {};
    }
    return ReadFixed(length);
}
