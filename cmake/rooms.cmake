# The rooms of quelm, from the ground floor up: each room is one folder and one static library
# that may use only the rooms named in its QUELM_USES_<room> list (all of them lower). The
# top-level build, the tests (tests/<room>/), the fuzzer and the benchmark read this one list.
set(QUELM_ROOMS recordio state properties output deck wells pressure flow microbial check driver)
set(QUELM_USES_recordio "")
set(QUELM_USES_state recordio)
set(QUELM_USES_properties state)
set(QUELM_USES_output state recordio)
set(QUELM_USES_deck output properties state recordio)
set(QUELM_USES_wells properties state recordio)
set(QUELM_USES_pressure properties state recordio)
set(QUELM_USES_flow properties state recordio)
set(QUELM_USES_microbial state recordio)
set(QUELM_USES_check deck state recordio)
set(QUELM_USES_driver check microbial flow pressure wells deck output properties state recordio)
# The rooms of the numerics (held to explicit widening of reals to double).
set(QUELM_SIMULATION_ROOMS state properties wells pressure flow microbial driver)
# Test folders beside the rooms' own: whole-run deck cases and verification against theory.
set(QUELM_TEST_FOLDERS decks verification)

# Sources of a room (the program entry stays out of the driver library).
function(quelm_room_sources room out)
  file(GLOB sources CONFIGURE_DEPENDS ${QUELM_SOURCE_ROOT}/${room}/*.cpp)
  list(FILTER sources EXCLUDE REGEX ".*/main\\.cpp$")
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# Per-target options: warnings, floating point as written (single-precision storage with double
# evaluation: contraction into fused multiply-adds would change the rounding of every stored
# value, and fast-math is never used), warnings as errors in the developer preset only, and the
# sanitizers when asked for.
function(quelm_target_options target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_compile_options(${target} PRIVATE -Wall -Wextra -ffp-contract=off -fno-fast-math)
  if(QUELM_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(QUELM_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined
                                             -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()
