// The device list as the program's commands see it: items index-aligned with DList, a focused
// item and a multiple selection. The window implements it with its list widget; tests may use
// a plain one.
#pragma once

class TVistaDispositivos {
 public:
  virtual ~TVistaDispositivos() = default;
  virtual int Count() const = 0;
  // Focused item, -1 when none.
  virtual int ItemIndex() const = 0;
  virtual void SetItemIndex(int index) = 0;
  virtual bool Selected(int index) const = 0;
  virtual void SetSelected(int index, bool selected) = 0;
  virtual void Clear() = 0;
  virtual void Add() = 0;
  virtual void Delete(int index) = 0;
  virtual void Repaint() = 0;
};

// The device list of a front end that shows none (the command line): it holds no items, so
// nothing is ever selected; its commands name their drives.
class TSinVista final : public TVistaDispositivos {
 public:
  int Count() const override { return 0; }
  int ItemIndex() const override { return -1; }
  void SetItemIndex(int) override {}
  bool Selected(int) const override { return false; }
  void SetSelected(int, bool) override {}
  void Clear() override {}
  void Add() override {}
  void Delete(int) override {}
  void Repaint() override {}
};
