#pragma once
// The monthly time-series documentation (".tsf") written beside a raster group, and the image
// lists of the runoff form: a single raster or the members of a raster group.
#include <string>
#include <vector>

namespace refet {

// The 38 lines of "<group>.tsf" for a series starting in month m1 of year y1 and ending in month
// m2 of year y2.
std::vector<std::string> tsfLines(int m1, int y1, int m2, int y2);
// Writes the lines (CR LF) to the ".tsf" of the same folder and name as `groupFile`, replacing an
// older one. Returns its full name.
std::string RgfTsf(const std::string& groupFile, int m1, int y1, int m2, int y2);

// An image list as the runoff form's pickers fill it: for a ".rst" its bare name and the label
// "1 imagen"; for a group (".rgf", or ".tsf"/".ts" whose group lies beside it) the names on the
// lines after the first and the label "<first line> imágenes".
// The rasters lie in the folder of the picked file, which is where the runs read them.
struct ImageList {
  std::vector<std::string> names;
  std::string label = "0 imagen";
  std::string file;    // the picked file
  std::string folder;  // its folder, ending in "/"
  std::string kind;    // its extension in lower case (".rst" for a single raster)
  // folder + name + ".rst" of every image
  std::vector<std::string> paths() const;
};
ImageList readImageList(const std::string& fileName);

// "" when every precipitation raster lies on the coefficient's grid (hydrocycle::gridsProblem),
// else the refusal naming the coefficient and the first raster that differs; files that are
// missing are left out. The form asks it before its question; the run asks it again.
std::string pxCeProblem(const std::vector<std::string>& precipitationFiles, const std::string& coefficientFile);

// "P x Ce": for each precipitation raster P(n), n from 0, Overlay "3*<P(n)>*<Ce>*<out>_<n>", the
// inputs by their full paths and the products in the working folder. Every input is checked to
// exist and to lie on the coefficient's grid (pxCeProblem), and `out` by the name rule, before the
// first product. Returns the names written.
std::vector<std::string> runPxCe(const std::vector<std::string>& precipitationFiles, const std::string& coefficientFile,
                                 const std::string& out);

}  // namespace refet
