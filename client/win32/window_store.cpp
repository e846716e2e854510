/*
 * Stores the window's choices as text values under one registry key of the user and reads them
 * back. Loading gathers the key's values into a map and hands it to choices_from_texts, which does
 * the checking; saving deletes the key and writes the pairs from choice_texts into a new one.
 * Neither function knows a single choice by name.
 */
#include "client/win32/window_store.h"

#include <windows.h>

#include <vector>

namespace hexmarch {

Window_choices load_window_store(const char* key)
{
    HKEY store = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &store) != ERROR_SUCCESS)
        return {};
    Choice_texts texts;
    for (DWORD index = 0;; ++index) {
        char name[256];
        // RegEnumValueA overwrites both lengths with what it found, so they are set to the full
        // buffer sizes on each pass.
        DWORD name_length = sizeof name;
        std::vector<char> value(4096);
        DWORD value_length = static_cast<DWORD>(value.size());
        DWORD type = 0;
        const LONG result = RegEnumValueA(store, index, name, &name_length, nullptr, &type,
                                          reinterpret_cast<BYTE*>(value.data()), &value_length);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        if (result != ERROR_SUCCESS || type != REG_SZ)
            continue;
        // The stored length may count the closing NUL.
        std::string text(value.data(), value_length);
        while (!text.empty() && text.back() == '\0')
            text.pop_back();
        texts[std::string(name, name_length)] = text;
    }
    RegCloseKey(store);
    return choices_from_texts(texts);
}

void save_window_store(const Window_choices& choices, const char* key)
{
    // The values of an earlier save go first (a server no longer remembered).
    RegDeleteKeyA(HKEY_CURRENT_USER, key);
    HKEY store = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_WRITE, nullptr, &store, nullptr) != ERROR_SUCCESS)
        return;
    // The length counts the closing NUL, which REG_SZ data should hold: "ab" is stored as 3 bytes.
    for (const auto& [name, text] : choice_texts(choices))
        RegSetValueExA(store, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
    RegCloseKey(store);
}

}  // namespace hexmarch
