# SPDX-License-Identifier: MIT
# The layers of the program, bottom first. Each is a library of the files
# listed (paths from the source folder, globs allowed) and may include from
# itself and from the layers it uses, directly or through them, only. A
# layer that lists PUBLIC headers keeps the rest of its headers to itself:
# another layer may include only those, and they include no other header of
# their own layer. The linker keeps calls from going upward;
# cmake/CheckLayers.cmake (a test) keeps includes from doing so.
set(KIVORAN_LAYERS base screen toolkit engine forms program backend commands main testsupport)

set(KIVORAN_LAYER_base_FILES base/*.h base/*.cpp)
set(KIVORAN_LAYER_base_USES)

set(KIVORAN_LAYER_screen_FILES ui/screen/*.h ui/screen/*.cpp)
set(KIVORAN_LAYER_screen_USES base)

set(KIVORAN_LAYER_toolkit_FILES ui/toolkit/*.h ui/toolkit/*.cpp)
set(KIVORAN_LAYER_toolkit_USES screen)
# What a form module may include: the toolkit, the design types, what a
# handler is given and what a list's rows come from. Forms, controls, the
# painter and the rest are private.
set(KIVORAN_LAYER_toolkit_PUBLIC
    ui/toolkit/toolkit.h ui/toolkit/design.h ui/toolkit/events.h ui/toolkit/list_source.h)

set(KIVORAN_LAYER_engine_FILES
    records/people_record.* records/people_table.* records/people_schema.h records/sqlite_statement.* records/card_identities.* records/search_index.* records/matching_records.* records/sync_rule.* records/kept_card.* records/sync_state.* records/card_digest.* records/sync_scratch.* records/import_scratch.* records/packed_texts.* records/uid_lines.* records/outgoing_card.* records/name_parts.*
    records/text_compare.*
    shell/settings_file.* help/help_file.* help/help_topic.* printing/printer_channel.*
    printing/printer_device* printing/printer_command.* printing/printer_output.* records/vcard.* records/contact_csv.* records/contact_fields.*)
set(KIVORAN_LAYER_engine_USES base)

set(KIVORAN_LAYER_forms_FILES
    app/program_state.h app/form_module.*
    shell/kivmain.* shell/kivmain_form.h shell/about.* shell/about_form.h shell/settings.h shell/settings.cpp
    records/names.* records/names_form.h records/kivsrch.* records/kivsrch_form.h records/record_form_view.*
    records/kivlist.* records/kivlist_form.h
    printing/setup.* printing/setup_form.h printing/dspinp.* printing/dspinp_form.h printing/printouts.*
    help/docs.* help/docs_form.h)
set(KIVORAN_LAYER_forms_USES toolkit engine)

set(KIVORAN_LAYER_program_FILES app/program.h app/program.cpp)
set(KIVORAN_LAYER_program_USES forms)

set(KIVORAN_LAYER_backend_FILES ui/terminal/*.h ui/terminal/*.cpp)
set(KIVORAN_LAYER_backend_USES screen)

# The sub-commands that work on the files without a terminal: export, import,
# check, and the command line that chooses between them and the form.
set(KIVORAN_LAYER_commands_FILES commands/*.h commands/*.cpp)
set(KIVORAN_LAYER_commands_USES engine)

set(KIVORAN_LAYER_main_FILES app/main.cpp)
set(KIVORAN_LAYER_main_USES program backend commands)

# The headless terminal: linked by the tests and the benchmarks, never by
# the program.
set(KIVORAN_LAYER_testsupport_FILES ui/testing/*.h ui/testing/*.cpp)
set(KIVORAN_LAYER_testsupport_USES screen)

# The files of a layer, as absolute paths, into OUT.
function(kivoran_layer_files layer root out)
  set(files)
  foreach(pattern ${KIVORAN_LAYER_${layer}_FILES})
    if(CMAKE_SCRIPT_MODE_FILE)
      file(GLOB matched ${root}/${pattern})
    else()
      file(GLOB matched CONFIGURE_DEPENDS ${root}/${pattern})
    endif()
    list(APPEND files ${matched})
  endforeach()
  list(REMOVE_DUPLICATES files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# The public headers of a layer, as absolute paths, into OUT; nothing when
# the layer lists none (then every header of it is public).
function(kivoran_layer_public_headers layer root out)
  set(files)
  foreach(pattern ${KIVORAN_LAYER_${layer}_PUBLIC})
    file(GLOB matched ${root}/${pattern})
    list(APPEND files ${matched})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# The layers a layer may include from: itself and everything it uses,
# directly or through the layers it uses.
function(kivoran_layer_reach layer out)
  set(reach ${layer})
  set(pending ${KIVORAN_LAYER_${layer}_USES})
  while(pending)
    list(POP_FRONT pending next)
    if(NOT next IN_LIST reach)
      list(APPEND reach ${next})
      list(APPEND pending ${KIVORAN_LAYER_${next}_USES})
    endif()
  endwhile()
  set(${out} ${reach} PARENT_SCOPE)
endfunction()
