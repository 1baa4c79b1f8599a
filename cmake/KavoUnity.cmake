# Unity builds: with KAVO_UNITY, every library and program compiles its sources
# in batches of KAVO_UNITY_BATCH_SIZE, one compiler run per batch. The
# sanitizer and fuzz builds turn it on (test.sh, scripts/fuzz.sh): they are
# built from scratch in CI, where parsing the same headers once per file is
# most of the engine's compile time and repeating gtest's template code in
# every test file most of the tests'. The plain build stays one object per
# source, so an edit recompiles one file.
option(KAVO_UNITY "Compile sources in batches (unity build); see cmake/KavoUnity.cmake" OFF)
# 12: on two cores the sanitizer build took about as long with 8 or 16 (the
# saving flattens out by then), while larger batches cost more memory (a
# batch of test files needs about 1 GB under the sanitizers) and recompile
# more files after an edit.
set(KAVO_UNITY_BATCH_SIZE 12 CACHE STRING "Sources per batch when KAVO_UNITY is on")
if(KAVO_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${KAVO_UNITY_BATCH_SIZE})
endif()

# Sources compiled on their own even in a unity build. A batch is one
# translation unit, so a file's anonymous-namespace names meet the other
# files' of its batch: two files' helpers of the same name fail to compile
# or, worse, a call picks the other file's overload; a file's
# `using namespace BuiltinAccess` reaches the files after it. Which files share
# a batch shifts whenever a file is added, so the list holds, per target,
# enough files that no two that remain in batches define the same internal
# name, whatever their positions. A new file whose helper collides with
# another's either renames its helper or joins this list;
# scripts/unity_clashes.py finds such files, including the collisions that
# compile but change a call's meaning.
function(kavo_unity_exclusions)
  set(exclusions
    kavo_engine
      # Every built-in family names its table kBindings; with it AsObject,
      # IsArray, ArrayRange, AsMethod, SetReal, SetBool, SetText, SetObject,
      # SetUndefined, TextBuffer, Trim, Field, Key, IsLeapYear, ArgumentCopies,
      # MakeUndefined, ReadElement, WriteElement, Grow, kTwoTo63.
      engine/corelib/array_access.cpp
      engine/corelib/array_iteration.cpp
      engine/corelib/array_sorting.cpp
      engine/corelib/date_builtins.cpp
      engine/corelib/math_methods.cpp
      engine/corelib/math_numeric.cpp
      engine/corelib/math_random.cpp
      engine/corelib/math_types.cpp
      engine/corelib/misc_builtins.cpp
      engine/corelib/string_building.cpp
      engine/corelib/string_search.cpp
      engine/corelib/value_clone.cpp
      engine/corelib/variable_builtins.cpp
      # kBindings, SetReal, SetUndefined, MakeUndefined, TestMarker, Resize,
      # Queue, HexDigit, RecordReader.
      engine/ds/ds_entries.cpp
      engine/ds/ds_grid.cpp
      engine/ds/ds_grid_builtins.cpp
      engine/ds/ds_list_builtins.cpp
      engine/ds/ds_map_builtins.cpp
      engine/ds/ds_priority.cpp
      engine/ds/ds_stack_queue_priority_builtins.cpp
      engine/ds/ds_text_format.cpp
      # kTag, ChunkReader, kCurrentLayoutVersion, kChunkHeaderBytes.
      engine/datafile/code_load.cpp
      engine/datafile/game_file.cpp
      engine/datafile/game_header.cpp
      engine/datafile/variable_refs.cpp
      engine/world/objects_load.cpp
      # Immortal, WriteToFile, Table, Append, Observe, Grow, Place.
      engine/platform/console.cpp
      engine/platform/crc32.cpp
      engine/runner/crash_report.cpp
      engine/runner/step.cpp
      engine/runtime/gc_mark.cpp
      engine/runtime/name_hash_map.cpp
      engine/runtime/slot_names.cpp
      # `using namespace BuiltinAccess` lends Real, SetReal, SetUndefined,
      # SetInt64, SetPointer... to every later file; GetZero, Field, GetFloat.
      engine/runner/builtin_variables_environment.cpp
      engine/runner/builtin_variables_platform.cpp
      engine/world/builtin_variables_game.cpp
      engine/world/builtin_variables_instance.cpp
      engine/world/builtin_variables_physics.cpp
      engine/world/builtin_variables_room.cpp
      # SetReal, SetUndefined, SetBool, SetObject, AsObject, IsArray, kNaN,
      # kTwoTo63, kKindNames, HexDigit, TextOf, TextBuffer, Key, LocalValue,
      # ScopedValue, HoldsObject, AsInstance, ForEachActiveInstance,
      # ChunkReader, kMaxArrayLength, kReportBytes, kScriptPrefixLength,
      # kDefaults, NoRoom, ObjectName.
      engine/runtime/conversions.cpp
      engine/runtime/js_conversions.cpp
      engine/runtime/js_to_number.cpp
      engine/runtime/method_call.cpp
      engine/runtime/object_prototypes.cpp
      engine/runtime/runtime_error.cpp
      engine/runtime/runtime_hooks.cpp
      engine/runtime/struct_print.cpp
      engine/runtime/value_compare.cpp
      engine/runtime/variables.cpp
      engine/vm/internal_builtins.cpp
      engine/world/world_hooks.cpp
    test_engine_corelib
      # kNaN, kInf, Reals, ExpectReals, Printed.
      tests/engine/corelib/array_access_test.cpp
      tests/engine/corelib/array_iteration_test.cpp
      tests/engine/corelib/date_builtins_test.cpp
      tests/engine/corelib/math_numeric_test.cpp
      tests/engine/corelib/misc_builtins_test.cpp
    test_engine_ds
      # Val, Int, Real, Str, Freed, CaptureLine, g_Lines.
      tests/engine/ds/ds_grid_builtins_test.cpp
      tests/engine/ds/ds_grid_test.cpp
    test_engine_runner
      # TestGame, RoomRecord, Describe, ChunkPayload, WordAt, PutWord,
      # kCodeCount, kCodeNames, kNoGameCode, Contains, RunResult, Log, kA, kB.
      tests/engine/runner/bad_game_files_test.cpp
      tests/engine/runner/events_test.cpp
      tests/engine/runner/loader_test.cpp
      tests/engine/runner/rooms_test.cpp
    test_engine_runtime
      # kNaN, kInf, Real, Self, Expected.
      tests/engine/runtime/arrays_test.cpp
      tests/engine/runtime/conversions_test.cpp
      tests/engine/runtime/js_conversions_test.cpp
    test_engine_vm
      # vsl_Script_Point.
      tests/engine/vm/entry_points_test.cpp
  )
  set(target "")
  foreach(item ${exclusions})
    if(NOT item MATCHES "\\.cpp$")
      set(target ${item})
    elseif(TARGET ${target})
      set_source_files_properties(${item} TARGET_DIRECTORY ${target}
                                  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()
