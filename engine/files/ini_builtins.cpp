// ini_*: one open ini file at a time, named (written back on close when
// changed) or made from text (never written).
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/files/file_builtins.h"
#include "engine/io/ini_file.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/strings.h"
#include "engine/vm/builtin_args.h"

namespace {

std::unique_ptr<IniFile> g_OpenIni;

void IniResultReal(RValue* result, double value)
{
    RValue_Release(result);
    RValue_InitReal(result, value);
}

// Serialises (writing the file when named and changed) and closes.
std::string CloseOpenIni()
{
    if (!g_OpenIni)
        return std::string();
    std::string text = g_OpenIni->Serialise();
    g_OpenIni.reset();
    return text;
}

// The longest decimal prefix after leading white space; 0 when none.
double LeadingNumber(const char* text)
{
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    std::string number;
    if (*p == '+' || *p == '-')
        number += *p++;
    bool digits = false;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        number += *p++;
        digits = true;
    }
    if (*p == '.') {
        number += *p++;
        while (std::isdigit(static_cast<unsigned char>(*p))) {
            number += *p++;
            digits = true;
        }
    }
    if (!digits)
        return 0.0;
    if (*p == 'e' || *p == 'E') {
        std::string exponent(1, *p);
        const char* q = p + 1;
        if (*q == '+' || *q == '-')
            exponent += *q++;
        if (std::isdigit(static_cast<unsigned char>(*q))) {
            while (std::isdigit(static_cast<unsigned char>(*q)))
                exponent += *q++;
            number += exponent;
        }
    }
    return std::strtod(number.c_str(), nullptr);
}

void F_IniOpen(RValue*, CInstance*, CInstance*, int32_t, RValue* args) { Ini_Open(KZGS(args, 0)); }

void F_IniOpenFromString(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::string text = KZGS(args, 0);
    CloseOpenIni();
    g_OpenIni = IniFile::OpenEmpty();
    g_OpenIni->LoadFromString(text.c_str());
}

void F_IniClose(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_SetStringCopy(result, CloseOpenIni().c_str());
}

void F_IniReadString(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::string section = KZGS(args, 0);
    const std::string key = KZGS(args, 1);
    const std::string fallback = KZGS(args, 2);
    if (!g_OpenIni) {
        ReportRuntimeError("Trying to read from undefined INI file");
        return;
    }
    const IniEntry* entry = g_OpenIni->FindEntry(section.c_str(), key.c_str());
    RValue_SetStringCopy(result, entry != nullptr ? entry->value.c_str() : fallback.c_str());
}

void F_IniReadReal(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::string section = KZGS(args, 0);
    const std::string key = KZGS(args, 1);
    const double fallback = KZGR(args, 2);
    IniResultReal(result, Ini_ReadReal(section.c_str(), key.c_str(), fallback));
}

void F_IniWriteString(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::string section = KZGS(args, 0);
    const std::string key = KZGS(args, 1);
    const std::string value = KZGS(args, 2);
    if (!g_OpenIni) {
        ReportRuntimeError("Trying to write to undefined INI file");
        return;
    }
    g_OpenIni->WriteString(section.c_str(), key.c_str(), value.c_str());
}

void F_IniWriteReal(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::string section = KZGS(args, 0);
    const std::string key = KZGS(args, 1);
    Ini_WriteReal(section.c_str(), key.c_str(), KZGR(args, 2));
}

void F_IniKeyExists(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::string section = KZGS(args, 0);
    const std::string key = KZGS(args, 1);
    if (!g_OpenIni) {
        ReportRuntimeError("Trying to read from undefined INI file");
        return;
    }
    IniResultReal(result, g_OpenIni->FindEntry(section.c_str(), key.c_str()) != nullptr ? 1.0 : 0.0);
}

void F_IniSectionExists(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::string section = KZGS(args, 0);
    if (!g_OpenIni) {
        ReportRuntimeError("Trying to read from undefined INI file");
        return;
    }
    IniResultReal(result, g_OpenIni->FindSection(section.c_str()) != nullptr ? 1.0 : 0.0);
}

void F_IniKeyDelete(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::string section = KZGS(args, 0);
    const std::string key = KZGS(args, 1);
    if (!g_OpenIni) {
        ReportRuntimeError("Trying to change undefined INI file");
        return;
    }
    g_OpenIni->DeleteKey(section.c_str(), key.c_str());
}

void F_IniSectionDelete(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::string section = KZGS(args, 0);
    if (!g_OpenIni) {
        ReportRuntimeError("Trying to change undefined INI file");
        return;
    }
    g_OpenIni->DeleteSection(section.c_str());
}

constexpr BuiltinBinding kIniBindings[] = {
    {"ini_open_from_string", &F_IniOpenFromString},
    {"ini_open", &F_IniOpen},
    {"ini_close", &F_IniClose},
    {"ini_read_string", &F_IniReadString},
    {"ini_read_real", &F_IniReadReal},
    {"ini_write_string", &F_IniWriteString},
    {"ini_write_real", &F_IniWriteReal},
    {"ini_key_exists", &F_IniKeyExists},
    {"ini_section_exists", &F_IniSectionExists},
    {"ini_key_delete", &F_IniKeyDelete},
    {"ini_section_delete", &F_IniSectionDelete},
};

} // namespace

BuiltinBindings Ini_Bindings() { return kIniBindings; }

void Ini_Open(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return;
    const std::string copy(name);
    CloseOpenIni();
    g_OpenIni = IniFile::Open(copy.c_str());
}

double Ini_ReadReal(const char* section, const char* key, double defaultValue)
{
    if (!g_OpenIni) {
        ReportRuntimeError("Trying to read from undefined INI file");
        return defaultValue;
    }
    const IniEntry* entry = g_OpenIni->FindEntry(section, key);
    return entry != nullptr ? LeadingNumber(entry->value.c_str()) : defaultValue;
}

void Ini_WriteReal(const char* section, const char* key, double value)
{
    char text[256];
    std::snprintf(text, sizeof text, "%f", value);
    if (!g_OpenIni) {
        ReportRuntimeError("Trying to write to undefined INI file");
        return;
    }
    g_OpenIni->WriteString(section, key, text);
}

void Ini_CloseWithoutWriting() { g_OpenIni.reset(); }
