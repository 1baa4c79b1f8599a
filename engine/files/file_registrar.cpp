// The "File.." family's registrar: the order table that fixes the 68 ids,
// and the JSON, HTTP and zip members that answer -1 or undefined until
// their subsystems are built.
#include <iterator>

#include "engine/files/file_builtins.h"
#include "engine/runtime/rvalue.h"

namespace {

constexpr BuiltinName kFileOrder[] = {
    {"file_bin_open", 2, true},
    {"file_bin_rewrite", 1, true},
    {"file_bin_close", 1, true},
    {"file_bin_position", 1, true},
    {"file_bin_size", 1, true},
    {"file_bin_seek", 2, true},
    {"file_bin_read_byte", 1, true},
    {"file_bin_write_byte", 2, true},
    {"file_text_open_from_string", 1, true},
    {"file_text_open_read", 1, true},
    {"file_text_open_write", 1, true},
    {"file_text_open_append", 1, true},
    {"file_text_close", 1, true},
    {"file_text_read_string", 1, true},
    {"file_text_read_real", 1, true},
    {"file_text_readln", 1, true},
    {"file_text_eof", 1, true},
    {"file_text_eoln", 1, true},
    {"file_text_write_string", 2, true},
    {"file_text_write_real", 2, true},
    {"file_text_writeln", 1, true},
    {"file_exists", 1, true},
    {"file_delete", 1, true},
    {"file_rename", 2, true},
    {"file_copy", 2, true},
    {"directory_exists", 1, true},
    {"directory_create", 1, true},
    {"directory_destroy", 1, true},
    {"file_find_first", 2, true},
    {"file_find_next", 0, true},
    {"file_find_close", 0, true},
    {"file_attributes", 2, true},
    {"filename_name", 1, true},
    {"filename_path", 1, true},
    {"filename_dir", 1, true},
    {"filename_drive", 1, true},
    {"filename_ext", 1, true},
    {"filename_change_ext", 2, true},
    {"parameter_count", 0, true},
    {"parameter_string", 1, true},
    {"environment_get_variable", 1, true},
    {"ini_open_from_string", 1, true},
    {"ini_open", 1, true},
    {"ini_close", 0, true},
    {"ini_read_string", 3, true},
    {"ini_read_real", 3, true},
    {"ini_write_string", 3, true},
    {"ini_write_real", 3, true},
    {"ini_key_exists", 2, true},
    {"ini_section_exists", 1, true},
    {"ini_key_delete", 2, true},
    {"ini_section_delete", 1, true},
    {"http_post_string", 2, true},
    {"http_get", 1, true},
    {"http_get_file", 2, true},
    {"http_request", 4, true},
    {"http_get_request_crossorigin", 0, true},
    {"http_set_request_crossorigin", 1, true},
    {"json_encode", -1, true},
    {"json_decode", 1, true},
    {"json_stringify", -1, true},
    {"json_parse", 1, true},
    {"zip_unzip", 2, true},
    {"zip_unzip_async", 2, true},
    {"zip_create", -1, true},
    {"zip_add_file", 3, true},
    {"zip_save", 2, true},
    {"load_csv", 1, true},
};
static_assert(std::size(kFileOrder) == 68);

void F_AnswersMinusOne(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_Release(result);
    RValue_InitReal(result, -1.0);
}

void F_AnswersUndefined(RValue*, CInstance*, CInstance*, int32_t, RValue*) {}

constexpr BuiltinBinding kFileStubBindings[] = {
    {"http_post_string", &F_AnswersMinusOne},
    {"http_get", &F_AnswersMinusOne},
    {"http_get_file", &F_AnswersMinusOne},
    {"http_request", &F_AnswersMinusOne},
    {"http_get_request_crossorigin", &F_AnswersUndefined},
    {"http_set_request_crossorigin", &F_AnswersUndefined},
    {"json_encode", &F_AnswersUndefined},
    {"json_decode", &F_AnswersMinusOne},
    {"json_stringify", &F_AnswersUndefined},
    {"json_parse", &F_AnswersUndefined},
    {"zip_unzip", &F_AnswersMinusOne},
    {"zip_unzip_async", &F_AnswersMinusOne},
    {"zip_create", &F_AnswersUndefined},
    {"zip_add_file", &F_AnswersUndefined},
    {"zip_save", &F_AnswersMinusOne},
};

} // namespace

std::span<const BuiltinName> File_BuiltinOrder() { return kFileOrder; }
BuiltinBindings FileStub_Bindings() { return kFileStubBindings; }

void FileTables_Clear()
{
    FileBin_ClearTable();
    FileText_ClearTable();
}

void File_RegisterFunctions()
{
    FileTables_Clear();
    BuiltinFamily_Register(kFileOrder, {FileBin_Bindings(), FileText_Bindings(), FileSystem_Bindings(),
                                        Ini_Bindings(), FileStub_Bindings()});
}
