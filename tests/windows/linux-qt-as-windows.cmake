# For the Windows cross check only: this machine's Qt headers stand in for a
# Windows Qt. Its libraries are never linked; CMake just wants an import
# library named for each Qt target before it writes the build.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Multimedia Network)
foreach(target IN ITEMS Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Multimedia Qt6::Network)
    get_target_property(location ${target} IMPORTED_LOCATION_RELEASE)
    set_target_properties(${target} PROPERTIES IMPORTED_IMPLIB "${location}" IMPORTED_IMPLIB_RELEASE "${location}")
endforeach()
# This machine's system headers are not the cross compiler's.
if(TARGET WrapVulkanHeaders::WrapVulkanHeaders)
    set_target_properties(WrapVulkanHeaders::WrapVulkanHeaders PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "")
endif()
