#include <windows.h>
#include <mlang.h>
#include <objbase.h>
#include <oleauto.h>

#include <array>
#include <cwctype>

#include "platform/text_encoding.hpp"
#include "platform/unicode.hpp"

namespace platform {
std::wstring Utf8ToWide(std::string_view text) {
    if (text.empty()) return {};
    int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

std::string WideToUtf8(std::wstring_view text) {
    if (text.empty()) return {};
    int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                     nullptr);
    std::string narrow(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length, nullptr,
                        nullptr);
    return narrow;
}

std::string SystemErrorText(unsigned long code) {
    wchar_t* text = nullptr;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string reason;
    if (length > 0 && text != nullptr) {
        std::wstring_view view(text, length);
        while (!view.empty() && (view.back() == L'\r' || view.back() == L'\n' || view.back() == L' '))
            view.remove_suffix(1);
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
        HRESULT initialized = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // Already initialised in another mode on this thread: usable, but not ours to undo.
        _uninitialize = SUCCEEDED(initialized);
        if (FAILED(CoCreateInstance(CLSID_CMultiLanguage, nullptr, CLSCTX_INPROC_SERVER, MultiLanguage2Id,
                                    reinterpret_cast<void**>(&_service))))
            _service = nullptr;
    }
    ~MultiLanguage() {
        if (_service != nullptr) _service->Release();
        if (_uninitialize) CoUninitialize();
    }
    MultiLanguage(const MultiLanguage&) = delete;
    MultiLanguage& operator=(const MultiLanguage&) = delete;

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

// Used only where the multi-language service is missing: the common names.
std::optional<uint32_t> FallbackCodePage(std::wstring_view lower) {
    static constexpr std::array<std::pair<std::wstring_view, uint32_t>, 14> pages{{
        {L"utf-8", 65001},         {L"shift_jis", 932},     {L"shift-jis", 932},    {L"sjis", 932},
        {L"windows-31j", 932},     {L"euc-jp", 20932},      {L"iso-2022-jp", 50220}, {L"us-ascii", 20127},
        {L"ascii", 20127},         {L"iso-8859-1", 28591},  {L"windows-1252", 1252}, {L"utf-16", 1200},
        {L"unicodefffe", 1201},    {L"utf-32", 12000},
    }};
    for (const auto& [name, page] : pages)
        if (lower == name) return page;
    return std::nullopt;
}

// True when this system can convert from the code page.
bool IsConvertible(uint32_t page, IMultiLanguage2* service) {
    if (IsUnicodePage(page) || IsValidCodePage(page)) return true;
    return service != nullptr && service->IsConvertible(page, Utf16LittleEndianPage) == S_OK;
}
}  // namespace

std::optional<CharacterSet> CharacterSet::Find(std::string_view name) {
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    if (name.empty()) return std::nullopt;
    std::wstring wide = Utf8ToWide(name);

    MultiLanguage multiLanguage;
    std::optional<uint32_t> page;
    if (IMultiLanguage2* service = multiLanguage.Service()) {
        BSTR charset = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
        MIMECSETINFO info{};
        if (charset != nullptr && SUCCEEDED(service->GetCharsetInfo(charset, &info))) page = info.uiInternetEncoding;
        SysFreeString(charset);
    } else {
        for (auto& c : wide) c = static_cast<wchar_t>(std::towlower(c));
        page = FallbackCodePage(wide);
    }
    if (!page || !IsConvertible(*page, multiLanguage.Service())) return std::nullopt;
    CharacterSet found;
    found._systemName = std::string(name);
    found._codePage = *page;
    return found;
}

std::string CharacterSet::DecodeToUtf8(std::string_view bytes) const {
    if (bytes.empty()) return {};
    if (IsUnicodePage(_codePage)) return DecodeUnicode(bytes, FormOf(_codePage));
    if (bytes.size() > 0x7FFFFFFF) return {};
    int sourceLength = static_cast<int>(bytes.size());
    if (IsValidCodePage(_codePage)) {
        int length = MultiByteToWideChar(_codePage, 0, bytes.data(), sourceLength, nullptr, 0);
        if (length > 0) {
            std::wstring wide(static_cast<size_t>(length), L'\0');
            MultiByteToWideChar(_codePage, 0, bytes.data(), sourceLength, wide.data(), length);
            return WideToUtf8(wide);
        }
    }
    // Code pages that only the multi-language service converts (e.g. 51932, EUC-JP).
    MultiLanguage multiLanguage;
    if (IMultiLanguage2* service = multiLanguage.Service()) {
        DWORD mode = 0;
        UINT source = static_cast<UINT>(sourceLength);
        UINT length = 0;
        if (SUCCEEDED(service->ConvertStringToUnicode(&mode, _codePage, const_cast<CHAR*>(bytes.data()), &source,
                                                      nullptr, &length)) && length > 0) {
            std::wstring wide(length, L'\0');
            mode = 0;
            source = static_cast<UINT>(sourceLength);
            if (SUCCEEDED(service->ConvertStringToUnicode(&mode, _codePage, const_cast<CHAR*>(bytes.data()), &source,
                                                          wide.data(), &length))) {
                wide.resize(length);
                return WideToUtf8(wide);
            }
        }
    }
    return DecodeUnicode(bytes, UnicodeForm::Utf8);
}
}  // namespace platform
