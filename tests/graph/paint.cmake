# Drawing, picture export and printing of the response graph (Qt, offscreen).
phono_add_gtest(test_graph_paint
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/GraphPaintTest.cpp
  LIBS phono_graph Qt6::Widgets)
phono_add_gtest(test_graph_export
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/GraphExportTest.cpp
  LIBS phono_graph Qt6::Widgets)
phono_add_gtest(test_graph_print
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/GraphPrintTest.cpp
  LIBS phono_graph Qt6::Widgets)
if(TARGET phono_cli_support)
  phono_add_gtest(test_graph_cli_output
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/GraphCliOutputTest.cpp
    LIBS phono_cli_support phono_graph Qt6::Widgets)
endif()
