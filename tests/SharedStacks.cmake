# The suite stacks the shared M 94 night once (tools/NightStacks.h): the test that makes the stack and checks its
# picture sets the fixture up, and the tests that start from the stack require it, so that ctest runs them after it
# even at -j N, and runs it first when only they are asked for. A name that is no longer a test is passed over, as
# in LongTests.cmake; a hvvm name is no test in a build without the program.
set(halvorn_m94_night_users
    "hvtool.GradientCommandRealFrames.AnAddedGradientChangesNothingButTheSkyLevelOnTheM94Night"
    "hvtool.AlignChecksRealFrames.M94StackTurnedBy69DegreesIsTurnedBack"
    "hvtool.AlignChecksRealFrames.TurnedM94SessionLinesUpOnTheSharedNight"
    "hvvm.EditorCommandsRealFrames.OpensTheM94StackAndSavesWhatTheEngineRenders"
    "hvvm.EditorCommandsRealFrames.ACropTurnAndMirrorOfTheM94StackShowTheSamePixelsMoved")
set_tests_properties("hvtool.StackCommandRealFrames.StacksTheM94NightWithEveryFrameUsed" PROPERTIES
    FIXTURES_SETUP M94Night)
foreach(name IN LISTS halvorn_m94_night_users)
    set_tests_properties("${name}" PROPERTIES FIXTURES_REQUIRED M94Night)
endforeach()
