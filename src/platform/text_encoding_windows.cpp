/*
 * Converts between UTF-8 and Windows wide strings, turns system error codes into text, and
 * resolves and decodes character sets with the code pages of Windows. A lookup settles on a code
 * page number, either passed in or found by asking MLang for the name, and stores it in the
 * CharacterSet only if this system can convert from it. Decoding later picks a route by that
 * number: the module's own Unicode decoder, MultiByteToWideChar, or MLang for pages the former
 * does not know. The last two produce UTF-16, which then goes through WideToUtf8.
 */
#include <windows.h>
#include <mlang.h>
#include <objbase.h>
#include <oleauto.h>

#include <array>

#include "platform/text_encoding.hpp"
#include "platform/unicode.hpp"

namespace platform {
std::wstring Utf8ToWide(std::string_view text) {
    // MultiByteToWideChar fails on a length of zero, so empty text is answered here. Otherwise the
    // first call measures and the second fills; as the source length is explicit, no terminator is
    // counted, and the two bytes C3 A9 give a length of 1.
    if (text.empty()) return {};
    int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

std::string WideToUtf8(std::wstring_view text) {
    if (text.empty()) return {};
    int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(length), '\0');
    // For CP_UTF8 the last two arguments must be null, or the call fails. With flags of 0 a lone
    // surrogate becomes U+FFFD instead of failing the conversion.
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length, nullptr,
                        nullptr);
    return narrow;
}

std::string SystemErrorText(unsigned long code) {
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the cast
    // pointer; LocalFree releases it below. IGNORE_INSERTS leaves placeholders such as %1 alone,
    // since no arguments are passed for them.
    DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string reason;
    if (length > 0 && text != nullptr) {
        std::wstring_view view(text, length);
        while (!view.empty() && (view.back() == L'\r' || view.back() == L'\n' || view.back() == L' '))
            view.remove_suffix(1);
        // The view points into the system's buffer, so the copy has to be made before LocalFree.
        reason = WideToUtf8(view);
    }
    if (text != nullptr) LocalFree(text);
    return reason;
}

namespace {
// IID of IMultiLanguage2, which mingw's uuid library does not carry.
constexpr GUID MultiLanguage2Id = {0xDCCFC164, 0x2B38, 0x11D2, {0xB7, 0xEC, 0x00, 0xC0, 0x4F, 0x8F, 0x5D, 0x9A}};

constexpr uint32_t Utf16LittleEndianPage = 1200, Utf16BigEndianPage = 1201;
constexpr uint32_t Utf32LittleEndianPage = 12000, Utf32BigEndianPage = 12001;

// The multi-language service of the system, for the time of one call.
class MultiLanguage {
public:
    MultiLanguage() {
        // S_FALSE, meaning COM was already initialised in this mode, also counts as success and
        // needs its own CoUninitialize.
        HRESULT initialized = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // Already initialised in another mode on this thread: usable, but not ours to undo.
        _uninitialize = SUCCEEDED(initialized);
        if (FAILED(CoCreateInstance(CLSID_CMultiLanguage, nullptr, CLSCTX_INPROC_SERVER, MultiLanguage2Id,
                                    reinterpret_cast<void**>(&_service))))
            _service = nullptr;
    }
    ~MultiLanguage() {
        // The interface must be released before COM is shut down on the thread.
        if (_service != nullptr) _service->Release();
        if (_uninitialize) CoUninitialize();
    }
    MultiLanguage(const MultiLanguage&) = delete;
    MultiLanguage& operator=(const MultiLanguage&) = delete;

    // Null when the service could not be created. The pointer is borrowed and ends with this
    // object.
    IMultiLanguage2* Service() const { return _service; }

private:
    IMultiLanguage2* _service = nullptr;
    bool _uninitialize = false;
};

bool IsUnicodePage(uint32_t page) {
    return page == Utf16LittleEndianPage || page == Utf16BigEndianPage || page == Utf32LittleEndianPage ||
           page == Utf32BigEndianPage;
}

UnicodeForm FormOf(uint32_t page) {
    switch (page) {
        case Utf16BigEndianPage: return UnicodeForm::Utf16BigEndian;
        case Utf32LittleEndianPage: return UnicodeForm::Utf32LittleEndian;
        case Utf32BigEndianPage: return UnicodeForm::Utf32BigEndian;
        default: return UnicodeForm::Utf16LittleEndian;
    }
}

// True when this system can convert from the code page.
bool IsConvertible(uint32_t page, IMultiLanguage2* service) {
    if (IsUnicodePage(page) || IsValidCodePage(page)) return true;
    // IsConvertible reports "no" as S_FALSE, which SUCCEEDED would accept, hence the comparison
    // with S_OK.
    return service != nullptr && service->IsConvertible(page, Utf16LittleEndianPage) == S_OK;
}
}  // namespace

std::optional<CharacterSet> CharacterSet::FindSystem(std::string_view name) {
    if (name.empty()) return std::nullopt;
    std::wstring wide = Utf8ToWide(name);
    MultiLanguage multiLanguage;
    IMultiLanguage2* service = multiLanguage.Service();
    if (service == nullptr) return std::nullopt;
    std::optional<uint32_t> page;
    BSTR charset = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    MIMECSETINFO info{};
    // The page stays unset when the name is unknown, so a failed lookup cannot be mistaken for a
    // code page number.
    if (charset != nullptr && SUCCEEDED(service->GetCharsetInfo(charset, &info))) page = info.uiInternetEncoding;
    SysFreeString(charset);
    if (!page || !IsConvertible(*page, service)) return std::nullopt;
    CharacterSet found;
    found._systemName = std::string(name);
    found._codePage = *page;
    return found;
}

// Only the code page decides here; the name is merely stored. A missing service matters only for
// pages that Windows does not itself list as valid.
std::optional<CharacterSet> CharacterSet::SystemEncoding(std::string_view systemName, uint32_t codePage) {
    MultiLanguage multiLanguage;
    if (!IsConvertible(codePage, multiLanguage.Service())) return std::nullopt;
    CharacterSet found;
    found._systemName = std::string(systemName);
    found._codePage = codePage;
    return found;
}

namespace {
// Code pages whose conversion refuses MB_ERR_INVALID_CHARS (error 1004): the
// ISO-2022 family, the ISCII pages, UTF-7 and Symbol. They convert without it.
bool RefusesInvalidCharsFlag(uint32_t page) {
    return page == 42 || (page >= 50220 && page <= 50229) || (page >= 57002 && page <= 57011) || page == 65000;
}

// The code page's text, each character that does not decode (a byte, or a lead
// byte with the byte after it that do not form a character) one U+FFFD, and
// decoding goes on right after the byte, as the POSIX conversion does.
std::wstring DecodeCodePage(uint32_t page, std::string_view bytes) {
    // The caller has already excluded empty input and sizes beyond the range of int.
    int sourceLength = static_cast<int>(bytes.size());
    DWORD flags = RefusesInvalidCharsFlag(page) ? 0 : MB_ERR_INVALID_CHARS;
    // With MB_ERR_INVALID_CHARS one bad byte makes the whole call return 0, which leads to the
    // character-by-character loop below. Text without errors never gets there.
    int length = MultiByteToWideChar(page, flags, bytes.data(), sourceLength, nullptr, 0);
    if (length > 0) {
        std::wstring wide(static_cast<size_t>(length), L'\0');
        MultiByteToWideChar(page, flags, bytes.data(), sourceLength, wide.data(), length);
        return wide;
    }
    if (flags == 0) return std::wstring(bytes.size(), L'\xFFFD');
    std::wstring wide;
    wide.reserve(bytes.size());
    for (size_t index = 0; index < bytes.size();) {
        // A lead byte at the very end is tried alone. In page 932, 82 A0 converts as a pair; if 82
        // 20 is refused, 82 becomes U+FFFD, index moves by one and the 20 is decoded as a space.
        size_t run = IsDBCSLeadByteEx(page, static_cast<BYTE>(bytes[index])) && index + 1 < bytes.size() ? 2 : 1;
        wchar_t units[4];
        int count =
            MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data() + index, static_cast<int>(run), units, 4);
        if (count > 0) {
            wide.append(units, static_cast<size_t>(count));
            index += run;
        } else {
            wide += L'\xFFFD';
            index += 1;
        }
    }
    return wide;
}

}  // namespace

std::string CharacterSet::DecodeSystem(std::string_view bytes) const {
    // The EUC-JP decoder passes the stretches between JIS X 0212 characters, which are empty when
    // two of them are adjacent.
    if (bytes.empty()) return {};
    // Must come before the calls below: MultiByteToWideChar does not convert the UTF-16 and UTF-32
    // pages.
    if (IsUnicodePage(_codePage)) return DecodeUnicode(bytes, FormOf(_codePage));
    if (bytes.size() > 0x7FFFFFFF) return {};
    if (IsValidCodePage(_codePage)) return WideToUtf8(DecodeCodePage(_codePage, bytes));
    // Code pages that only the multi-language service converts (ISO-2022-JP, EUC-JP).
    int sourceLength = static_cast<int>(bytes.size());
    MultiLanguage multiLanguage;
    if (IMultiLanguage2* service = multiLanguage.Service()) {
        DWORD mode = 0;
        UINT source = static_cast<UINT>(sourceLength);
        UINT length = 0;
        if (SUCCEEDED(service->ConvertStringToUnicode(&mode, _codePage, const_cast<CHAR*>(bytes.data()), &source,
                                                      nullptr, &length)) &&
            length > 0) {
            std::wstring wide(length, L'\0');
            // Both values are in-out: the measuring call may have changed the conversion state and
            // the count of source bytes, so they are set again for the real pass.
            mode = 0;
            source = static_cast<UINT>(sourceLength);
            if (SUCCEEDED(service->ConvertStringToUnicode(&mode, _codePage, const_cast<CHAR*>(bytes.data()), &source,
                                                          wide.data(), &length))) {
                // length went in as the capacity and came back as the number of units written.
                wide.resize(length);
                return WideToUtf8(wide);
            }
        }
    }
    // Reached when the service is unavailable, fails or yields nothing; the bytes are then read as
    // UTF-8.
    return DecodeUnicode(bytes, UnicodeForm::Utf8);
}
}  // namespace platform
