#include "tr_stream.h"

#include <algorithm>
#include <cstring>

#include "tr_errors.h"
#include "tr_scramble.h"

namespace {

void WipeBytes(std::string& bytes) {
    // volatile keeps the compiler from dropping the stores to memory about to be freed
    volatile char* p = bytes.data();
    for (std::size_t i = 0; i < bytes.size(); ++i)
        p[i] = 0;
}

} // namespace

void TStream::WriteBuffer(const void* buffer, std::size_t count) {
    if (Write(buffer, count) != count)
        throw EFileError("Fehler beim Schreiben in einen Datenstrom");
}

TMemoryStream::~TMemoryStream() {
    WipeBytes(FData);
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
    const std::size_t n = std::min(count, Remaining());
    if (n > 0)
        std::memcpy(buffer, FData.data() + FPosition, n);
    FPosition += n;
    return n;
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count) {
    if (count == 0)
        return 0;
    if (FPosition + count > FData.size())
        FData.resize(FPosition + count);
    std::memcpy(FData.data() + FPosition, buffer, count);
    FPosition += count;
    return count;
}

void TMemoryStream::SetSize(std::size_t size) {
    if (size < FData.size()) {
        std::fill(FData.begin() + static_cast<std::ptrdiff_t>(size), FData.end(), '\0');
    }
    FData.resize(size);
    FPosition = std::min(FPosition, size);
}

void TMemoryStream::Clear() {
    WipeBytes(FData);
    FData.clear();
    FPosition = 0;
}

void TMemoryStream::Assign(std::string data) {
    WipeBytes(FData);
    FData = std::move(data);
    FPosition = 0;
}

std::string TMemoryStream::TakeData() {
    std::string data = std::move(FData);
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
    if (n > 0)
        std::memmove(FData + FPosition, buffer, n);
    FPosition += n;
    return n;
}

void TSecretMemoryStream::WriteText(const std::string& text) {
    if (!text.empty())
        Write(text.data(), text.size());
}

std::string TSecretMemoryStream::ReadFixed(std::size_t n) {
    std::string result(std::min(n, Remaining()), '\0');
    Read(result.data(), result.size());
    return result;
}

std::string TSecretMemoryStream::ReadCountedText(const std::string& key) {
    const std::string lengthField = ReadFixed(2);
    if (lengthField.size() < 2)
        return {};
    const std::size_t length = TextToWord(ScrambleText(lengthField, key));
    if (length == 0 || length > Remaining())
        return {};
    return ReadFixed(length);
}
