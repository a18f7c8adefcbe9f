# Read by cpack for every package it makes. CPack's source archive would take
# the whole source directory, build trees and untracked files too, so it is
# refused: the source release is what scripts/dist makes of the committed tree.
if(CPACK_INSTALLED_DIRECTORIES)
  message(FATAL_ERROR "osprine's source release is made by scripts/dist "
                      "(or the dist target), from the committed tree.")
endif()
