// The information server of this installation. The quote host carries the
// information texts (the news lines and F10 texts the pages read over the
// quote link), so the information link is up from a connect until the user
// disconnects it or the quote link goes down. UI thread only.
#pragma once
#include <string>
#include <vector>

#include "libs/pomrane/pomrane.h"

class CInfoServerLink : public IInfoServer {
public:
  // Up while connected and the quote link is online.
  bool IsConnected() override;
  // Succeeds only while the quote link is online; keeps the host it was given.
  bool Connect(const std::string& address, int port) override;
  void Disconnect() override;
  bool AskMineTitles(int, const std::string&, int, long, long, std::vector<ext_info_title>*) override { return false; }
  std::vector<ext_ggbw_title> DiaryEntries(int, const std::string&) override { return {}; }
  std::vector<ext_info_title> Titles(int group, bool rolling, bool* fresh) override;
  // The titles of a group (0..4) as the news lines arrived; rolling titles
  // that differ from the group's last ones are fresh until asked for.
  void SetTitles(int group, bool rolling, const std::vector<std::string>& titlesGbk, int date);

  const std::string& Address() const { return m_address; }
  int Port() const { return m_port; }

private:
  bool m_connected = false;
  std::string m_address;
  int m_port = 0;
  std::vector<ext_info_title> m_roll[5], m_top[5];
  bool m_rollFresh[5] = {};
};

// The one link the main frame installs in the information module.
CInfoServerLink& FrameInfoServer();
