# Window tests that fail now and then while other tests run beside them, and always pass alone: ctest runs them
# with nothing beside them until what they share with the others is found. ctest reads this file after the tests
# of this folder are declared (CMakeLists.txt); a name that is no longer a test is passed over.
set(halvorn_serial_tests
    # The workflows question is sometimes not asked the second time: the stored stacks it asks about seem to go
    # while another window test runs.
    "ui_RailWorkflowsTest.TheLinesWorkflowsEntryOpensTheWorkflowWindowForItsTarget")
foreach(name IN LISTS halvorn_serial_tests)
    set_tests_properties("${name}" PROPERTIES RUN_SERIAL TRUE)
endforeach()
