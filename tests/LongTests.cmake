# The longest tests of this folder, with their seconds in one run of the sanitizer build (scripts/test). ctest starts
# the costliest tests first, but a build that has never run its tests (a clean clone) knows no times yet and starts
# them in the order they are declared, which puts these among the last: the other cores then stand idle while they
# finish. These figures stand in until ctest has times of its own, which replace them; a name that is no longer a
# test is passed over. ctest reads this file after the tests of this folder are declared (CMakeLists.txt).
set(halvorn_long_tests
    "hvtool.GradientCommandRealFrames.AnAddedGradientChangesNothingButTheSkyLevelOnTheM94Night" 179
    "hvtool.AlignChecksRealFrames.M94StackTurnedBy69DegreesIsTurnedBack" 111
    "stacking.GpuHandOffRealFrames.StacksTheM94NightAsTheProcessorDoes" 104
    "hvtool.StackCommandRealFrames.StacksTheM94NightWithEveryFrameUsed" 102
    "hvtool.SpccModelAgainstNumpy.ExpectedRatiosAgreeForEverySensorFilterAndWhite" 56
    "hvtool.MosaicRealNights.TwoNgc7023NightsMeetWithoutDoubledStars" 55
    "stores.MosaicRecipesTest.KeepsTheNewestTwoHundred" 54
    "process.GradientFit.GivesTheSameBytesOnOneThreadAsOnMany" 51
    "hvtool.FitsCommandsTest.CopiesOfRealFramesPassFitsverify" 50
    "stacking.FrameStackerSession.AFrameThatDriftedOffTheReferenceRegistersThroughARecentFrame" 49
    "stacking.FrameStackerSession.GivesTheSameStackOnOneThreadAndOnMany" 45
    "hvtool.RecipeRun.AnRgbMosaicIsStitchedPerFilterAndCombined" 39
    "hvtool.AlignChecksRealFrames.SecondNgc7023NightLinesUpOnTheFirst" 38
    "process.GradientFit.SamplesTakenOnceForTheAssessmentGiveTheSameRemovalAndAdvice" 36
    "hvtool.ColourCalibrateFieldTest.CatalogueRoadsThatFailFallBackToTheStellarLocusWithTheirReason" 36
    "hvtool.RecipeRun.PlainLrgbRunsToTheEndWithTheOutsideTools" 35
    "stacking.FrameStackerSession.AColourSessionKeepsItsColoursAndTheirStarsTogether" 35
    "hvtool.RecipeRun.TheColourCameraRecipeRunsOnARealNight" 35
    "stacking.FrameStackerSession.ASatelliteTrailIsRejected" 33
    "stacking.FrameStackerSession.WithoutNormalisingEveryScaleIsOne" 33
    "hvtool.RecipeRun.EveryOfferedWorkflowSavesAndLoadsItsSettings" 33
    "stacking.FrameStackerSession.AUnitFrameSessionStacksAsItsCountsWould" 32
    "hvtool.CombineFilesRealNight.LinesTheSplitNgc7023StackUpAndCarriesThePlate" 32
    "hvtool.SolveCommand.RefusesBadArgumentsAndAFileThatIsNoStarDatabase" 30
    "stacking.FrameStackerSession.StacksASessionAndGivesEveryOddFrameItsReason" 29
    "stacking.FrameStackerSession.AReferenceWithTooFewStarsEndsTheStackNamingThem" 29
    "hvtool.StackCommand.AStopDuringAStuckLastDecodeEndsTheStackAndTheDecoder" 29
    "stacking.GpuHandOff.LevelsTheSkyUpToTheCornersAsTheProcessorDoes" 28
    "stacking.FrameStackerSession.ThreeFramesMakeNoSecondPass" 28
    "hvtool.CatalogCommands.CheckTargetAndCandidatesPrintTheTargetCheck" 27
    "hvtool.SolveCommand.SolvesAFrameFromItsMeasuredStarsItsPixelsOrAsAPicture" 27
    "stacking.FrameStackerSession.OneFrameStacksIntoItselfCalibrated" 27
    "stacking.FrameStackerSession.PicturesAreReadThroughTheSetupsDecoder" 27
    "stacking.FrameStackerSession.StopsWhenCancelledMidPass" 26
    "hvtool.StackCommand.ABuildUpFolderThatFailsStopsTheBuildUpNotTheStack" 25
    "hvtool.SolveCommand.SolvesAMirroredBayerFrameAtItsFullSize" 25
    "stacking.FrameStackerSession.TheStackIsAsQuietAndAsSharpAsItsFramesAllow" 25
    "stores.ScanCacheKillTest.AKilledWriterLeavesASoundDatabaseOfWholeBatches" 24
    "hvtool.WcsCommandTest.AgreesWithAstropyBothWays" 24
    "stacking.FrameStackerSession.TheBuildUpSeesEveryFrameAddedAndTheEnd" 23
    "stacking.FrameStackerSession.NoFramesAndNoUsableReferenceAreRefused" 23
    "hvtool.SolveCommand.ListsTheIsolatedStarsOfAPicture" 23
    "hvtool.StackCommand.StacksAFolderWithItsReportHeaderAndBuildUp" 23
    "hvtool.StackCommand.StacksOnTheCardOrTheProcessorAsAsked" 23
    "hvtool.RenderCommand.WritesEachRenderInItsFormat" 22
    "hvtool.Frames/SolveCommandM94.SolvesTheFrameBlindFromItsStarsAndAsAPicture/0" 22
    "gpu.Stage3Registration.AgreesWithTheEngineOnAHundredFrames" 22
    "process.GradientFit.FitsPlanesThatAreOneArrayOnceWithoutACommonLevel" 22
    "solve.StarDatabaseBuilderTest.SameInputGivesTheSameBytes" 21
    "hvtool.ReportCommand.ChoosesTheTargetAndNightNamed" 21
    "hvtool.StackCommand.AFailedWriteNamesTheStackFileAndTheCause" 21
    "hvtool.Frames/SolveCommandM94.SolvesTheFrameBlindFromItsStarsAndAsAPicture/16" 21
    "hvtool.StarDbCommandsTest.BuildsADatabaseAndChecksIt" 20
    "hvtool.Frames/SolveCommandM94.SolvesTheFrameBlindFromItsStarsAndAsAPicture/8" 20
    "hvtool.SolveCommand.SolvesTheMissingFramesOfAFolder" 20)
while(halvorn_long_tests)
    list(POP_FRONT halvorn_long_tests name seconds)
    set_tests_properties("${name}" PROPERTIES COST ${seconds})
endwhile()
