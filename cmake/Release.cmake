# Run by cpack once it has packed (CPACK_POST_BUILD_SCRIPTS), while the archives still lie in
# its staging folder: cmake/release/release.py rewrites each one reproducibly with its bill of
# materials, and writes SHA256SUMS (in the format `sha256sum -c` reads) in the packages folder.
# The time stamp is the commit's as configured, or SOURCE_DATE_EPOCH when cpack runs under it.
set(vesk_epoch "${CPACK_VESK_SOURCE_DATE_EPOCH}")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(vesk_epoch "$ENV{SOURCE_DATE_EPOCH}")
endif()
execute_process(
  COMMAND "${CPACK_VESK_PYTHON}" "${CPACK_VESK_SOURCE_DIR}/cmake/release/release.py"
          --epoch "${vesk_epoch}" --components "${CPACK_VESK_COMPONENTS_JSON}"
          --version "${CPACK_PACKAGE_VERSION}" --licence MIT
          --dest "${CPACK_PACKAGE_DIRECTORY}" ${CPACK_PACKAGE_FILES}
  COMMAND_ERROR_IS_FATAL ANY)
