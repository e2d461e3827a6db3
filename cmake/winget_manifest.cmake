# The winget manifest of the installer, written beside it once it is linked and, when a
# certificate is given, signed: its hash is the file's as published.
set(VANTREL_INSTALLER_URL "$ENV{VANTREL_INSTALLER_URL}" CACHE STRING
    "Address the installer is published at, for the winget manifest; empty: a placeholder on the product's site")
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# Writes the three files of the manifest of `target`'s file into its folder, at every build
# of the target (the signing step is part of that build).
function(vantrel_winget_manifest target)
  set(out_dir ${CMAKE_BINARY_DIR})
  set(files ${out_dir}/Marrowin.Vantrel.yaml ${out_dir}/Marrowin.Vantrel.installer.yaml
            ${out_dir}/Marrowin.Vantrel.locale.en-US.yaml)
  set(script ${PROJECT_SOURCE_DIR}/cmake/winget_manifest.py)
  add_custom_command(OUTPUT ${files}
    COMMAND Python3::Interpreter ${script} --installer $<TARGET_FILE:${target}>
            --product ${PROJECT_SOURCE_DIR}/app/product.h --exit-codes ${PROJECT_SOURCE_DIR}/app/exit_codes.h
            --out ${out_dir} --url "${VANTREL_INSTALLER_URL}"
    DEPENDS ${target} $<TARGET_FILE:${target}> ${script} ${PROJECT_SOURCE_DIR}/app/product.h
            ${PROJECT_SOURCE_DIR}/app/exit_codes.h
    COMMENT "Writing the winget manifest of the installer"
    VERBATIM)
  add_custom_target(winget_manifest ALL DEPENDS ${files})
endfunction()
