<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW" sourcelanguage="en">
<context>
    <name>EncryptionManager</name>
    <message>
        <source>Unlock your clipboard history</source>
        <comment>biometric unlock prompt</comment>
        <translation>解鎖剪貼簿歷史記錄</translation>
    </message>
</context>
<context>
    <name>Kavra</name>
    <message>
        <source>Record</source>
        <translation>記錄</translation>
    </message>
    <message>
        <source>Mask</source>
        <translation>遮蔽</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>略過</translation>
    </message>
    <message>
        <source>Keep</source>
        <translation>保留</translation>
    </message>
    <message>
        <source>Ignore</source>
        <translation>忽略</translation>
    </message>
    <message>
        <source>Treat as Sensitive</source>
        <translation>視為敏感內容</translation>
    </message>
    <message>
        <source>Unlimited</source>
        <translation>無限制</translation>
    </message>
    <message>
        <source>3 days</source>
        <translation>3 天</translation>
    </message>
    <message>
        <source>7 days</source>
        <translation>7 天</translation>
    </message>
    <message>
        <source>30 days</source>
        <translation>30 天</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自動</translation>
    </message>
    <message>
        <source>Plain Text</source>
        <translation>純文字</translation>
    </message>
    <message>
        <source>Formatting isn’t available for %@.</source>
        <translation>%@ 不支援格式化。</translation>
    </message>
    <message>
        <source>This text isn’t valid UTF-8.</source>
        <translation>此文字不是有效的 UTF-8。</translation>
    </message>
    <message>
        <source>The formatted text would be too large to show.</source>
        <translation>格式化後的文字過大，無法顯示。</translation>
    </message>
    <message>
        <source>Invalid JSON at line %@, column %@: %@.</source>
        <translation>JSON 無效（第 %@ 行，第 %@ 欄）：%@。</translation>
    </message>
    <message>
        <source>Invalid XML at line %@, column %@: %@.</source>
        <translation>XML 無效（第 %@ 行，第 %@ 欄）：%@。</translation>
    </message>
    <message>
        <source>unexpected end of text</source>
        <translation>文字意外結束</translation>
    </message>
    <message>
        <source>unexpected character</source>
        <translation>非預期的字元</translation>
    </message>
    <message>
        <source>the top level must be an object or an array</source>
        <translation>最上層必須是物件或陣列</translation>
    </message>
    <message>
        <source>unescaped control character in a string</source>
        <translation>字串中有未跳脫的控制字元</translation>
    </message>
    <message>
        <source>invalid escape sequence</source>
        <translation>無效的跳脫序列</translation>
    </message>
    <message>
        <source>unpaired surrogate</source>
        <translation>未配對的代理字元</translation>
    </message>
    <message>
        <source>invalid number</source>
        <translation>無效的數字</translation>
    </message>
    <message>
        <source>nested more than 512 levels deep</source>
        <translation>巢狀超過 512 層</translation>
    </message>
    <message>
        <source>its entities would expand it past the allowed size</source>
        <translation>其實體展開後會超過允許的大小</translation>
    </message>
    <message>
        <source>Could not update launch at login: %@</source>
        <translation>無法更新登入時啟動：%@</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>設定</translation>
    </message>
    <message>
        <source>Kavra Clipboard Manager</source>
        <translation>Kavra 剪貼簿管理器</translation>
    </message>
    <message>
        <source>Toggle Sidebar (%@)</source>
        <translation>切換側邊欄 (%@)</translation>
    </message>
    <message>
        <source>Paste Queue: %@ remaining</source>
        <translation>貼上佇列：剩餘 %@ 項</translation>
    </message>
    <message>
        <source>Paste Queue: %@ remaining • Collecting</source>
        <translation>貼上佇列：剩餘 %@ 項 • 正在收集</translation>
    </message>
    <message>
        <source>Open Main Window</source>
        <translation>打開主視窗</translation>
    </message>
    <message>
        <source>Resume Capture</source>
        <translation>恢復記錄</translation>
    </message>
    <message>
        <source>Pause Capture</source>
        <translation>暫停記錄</translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation>設定…</translation>
    </message>
    <message>
        <source>Check for Updates…</source>
        <translation>檢查更新…</translation>
    </message>
    <message>
        <source>Quit Kavra Clipboard</source>
        <translation>結束 Kavra Clipboard</translation>
    </message>
    <message>
        <source>Kavra Clipboard</source>
        <translation>Kavra Clipboard</translation>
    </message>
    <message>
        <source>Kavra keeps running and recording your copies.</source>
        <translation>Kavra 會繼續執行並記錄您的複製內容。</translation>
    </message>
    <message>
        <source>To bring its window back, open Kavra again from the applications menu or run &quot;kavra&quot;. To quit, press Ctrl+Q in one of its windows or run &quot;kavra --quit&quot;.</source>
        <translation>若要重新顯示視窗，請從應用程式選單再次開啟 Kavra，或執行「kavra」。若要結束，請在它的任一視窗中按 Ctrl+Q，或執行「kavra --quit」。</translation>
    </message>
    <message>
        <source>Clipboard capture is paused.</source>
        <translation>剪貼簿記錄已暫停。</translation>
    </message>
    <message>
        <source>Software Update</source>
        <translation>軟體更新</translation>
    </message>
    <message>
        <source>Version %@</source>
        <translation>版本 %@</translation>
    </message>
    <message>
        <source>Open Download Page</source>
        <translation>打開下載頁面</translation>
    </message>
    <message>
        <source>No update feed is configured.</source>
        <translation>未設定更新來源。</translation>
    </message>
    <message>
        <source>The update feed is too large.</source>
        <translation>更新來源過大。</translation>
    </message>
    <message>
        <source>Could not reach the update feed: %@</source>
        <translation>無法存取更新來源：%@</translation>
    </message>
    <message>
        <source>The update feed could not be read.</source>
        <translation>無法讀取更新來源。</translation>
    </message>
    <message>
        <source>Kavra Clipboard is up to date.</source>
        <translation>Kavra Clipboard 已是最新版本。</translation>
    </message>
    <message>
        <source>A new version is available.</source>
        <translation>有新版本可用。</translation>
    </message>
    <message>
        <source>The update feed gave a download link that cannot be opened safely.</source>
        <translation>更新來源提供的下載連結無法安全打開。</translation>
    </message>
    <message>
        <source>Nothing to copy.</source>
        <translation>沒有可拷貝的內容。</translation>
    </message>
    <message>
        <source>Clipboard changed while preparing this clip. Please try again.</source>
        <translation>準備此剪輯時剪貼簿已變更。請再試一次。</translation>
    </message>
    <message>
        <source>Migrating...</source>
        <translation>正在遷移...</translation>
    </message>
    <message>
        <source>Setup Secure Vault</source>
        <translation>設定安全保險庫</translation>
    </message>
    <message>
        <source>Welcome Back</source>
        <translation>歡迎回來</translation>
    </message>
    <message numerus="yes">
        <source>Encrypting %n clips...</source>
        <translation>
            <numerusform>正在加密 %n 則剪貼內容...</numerusform>
        </translation>
    </message>
    <message>
        <source>Create a password to encrypt your clipboard history.</source>
        <translation>建立一組密碼來加密你的剪貼簿歷史。</translation>
    </message>
    <message>
        <source>Enter your password to access your clipboard history.</source>
        <translation>輸入密碼以存取你的剪貼簿歷史。</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>密碼</translation>
    </message>
    <message>
        <source>Confirm password</source>
        <translation>確認密碼</translation>
    </message>
    <message>
        <source>Create Vault &amp; Encrypt</source>
        <translation>建立保險庫並加密</translation>
    </message>
    <message>
        <source>Enter Password</source>
        <translation>輸入密碼</translation>
    </message>
    <message>
        <source>Unlock</source>
        <translation>解鎖</translation>
    </message>
    <message>
        <source>Forgot Password?</source>
        <translation>忘記密碼？</translation>
    </message>
    <message>
        <source>Reset Everything?</source>
        <translation>要重置所有內容嗎？</translation>
    </message>
    <message>
        <source>This will delete all your clipboard history and settings. This cannot be undone.</source>
        <translation>這將刪除你所有的剪貼簿歷史與設定。此操作無法復原。</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Erase All Data</source>
        <translation>清除所有資料</translation>
    </message>
    <message>
        <source>Choose Security Mode</source>
        <translation>選擇安全模式</translation>
    </message>
    <message>
        <source>Select how you want to store your clipboard history.</source>
        <translation>選擇剪貼簿歷史的儲存方式。</translation>
    </message>
    <message>
        <source>Encrypted</source>
        <translation>加密</translation>
    </message>
    <message>
        <source>Protected with password. Best for sensitive data.</source>
        <translation>以密碼保護。最適合敏感資料。</translation>
    </message>
    <message>
        <source>Follow System</source>
    </message>
    <message>
        <source>Search clips... (use @app, AND/OR, &quot;quotes&quot;)</source>
        <translation>搜尋剪貼... (可用 @app、AND/OR、&quot;引號&quot;)</translation>
    </message>
    <message>
        <source>Search clips... (plain mode)</source>
        <translation>搜尋剪貼... (一般模式)</translation>
    </message>
    <message>
        <source>Rich</source>
        <translation>進階</translation>
    </message>
    <message>
        <source>Plain</source>
        <translation>一般</translation>
    </message>
    <message>
        <source>Fast access without a password.
Data stored as plain text.</source>
        <translation>無需密碼即可快速存取。
資料以純文字儲存。</translation>
    </message>
    <message>
        <source>You can switch modes later. Data will be migrated automatically.</source>
        <translation>你可以稍後切換模式。資料會自動遷移。</translation>
    </message>
    <message>
        <source>Finish import or export before switching modes.</source>
        <translation>請先完成匯入或匯出再切換模式。</translation>
    </message>
    <message>
        <source>Unlock before switching modes.</source>
        <translation>請先解鎖再切換模式。</translation>
    </message>
    <message>
        <source>Finish import or export before resetting.</source>
        <translation>請先完成匯入或匯出再重置。</translation>
    </message>
    <message>
        <source>Failed to prepare migration: </source>
        <translation>無法準備遷移：</translation>
    </message>
    <message>
        <source>Failed to mark clip sensitive: %@</source>
        <translation>無法將剪貼內容標記為敏感：%@</translation>
    </message>
    <message>
        <source>Failed to update sensitive flag: %@</source>
        <translation>無法更新敏感標記：%@</translation>
    </message>
    <message>
        <source>Authentication is not available on this device.</source>
        <translation>此裝置上無法進行身分驗證。</translation>
    </message>
    <message>
        <source>Unlock sensitive clipboard content</source>
        <translation>解鎖敏感剪貼簿內容</translation>
    </message>
    <message>
        <source>Migrating to Encrypted Mode</source>
        <translation>正在遷移至加密模式</translation>
    </message>
    <message>
        <source>Migrating to Plain Mode</source>
        <translation>正在遷移至一般模式</translation>
    </message>
    <message>
        <source>Starting import...</source>
        <translation>正在開始匯入...</translation>
    </message>
    <message>
        <source>Authentication Required</source>
        <translation>需要身分驗證</translation>
    </message>
    <message>
        <source>Login password</source>
        <translation>登入密碼</translation>
    </message>
    <message>
        <source>No matching apps</source>
        <translation>沒有相符的 App</translation>
    </message>
    <message>
        <source>All</source>
        <translation>全部</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>文字</translation>
    </message>
    <message>
        <source>Images</source>
        <translation>圖片</translation>
    </message>
    <message>
        <source>Collapse</source>
        <translation>摺疊</translation>
    </message>
    <message>
        <source>Show delete actions</source>
        <translation>顯示刪除操作</translation>
    </message>
    <message>
        <source>Hide delete actions</source>
        <translation>隱藏刪除操作</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>關閉</translation>
    </message>
    <message>
        <source>Get Started</source>
        <translation>開始使用</translation>
    </message>
    <message>
        <source>Incorrect password. Try again.</source>
        <translation>密碼不正確，請再試一次。</translation>
    </message>
    <message>
        <source>Authentication was cancelled.</source>
        <translation>身分驗證已取消。</translation>
    </message>
    <message>
        <source>This shortcut is reserved. Try another.</source>
        <translation>此快速鍵已被保留。請換一個。</translation>
    </message>
    <message>
        <source>This shortcut appears to be in use by another app. Try a different combination.</source>
        <translation>此快速鍵似乎已被其他應用程式使用。請嘗試其他組合。</translation>
    </message>
    <message>
        <source>Accessibility Permission Required</source>
        <translation>需要輔助使用權限</translation>
    </message>
    <message>
        <source>Kavra Clipboard needs accessibility permissions to enable keyboard navigation in the sidebar without stealing focus from your current application.</source>
        <translation>Kavra Clipboard 需要輔助使用權限，才能在不搶走目前應用程式焦點的情況下以鍵盤操作側邊欄。</translation>
    </message>
    <message>
        <source>Without this permission, typing and arrow keys may not work correctly in the sidebar.</source>
        <translation>沒有此權限，側邊欄中的輸入和方向鍵可能無法正常運作。</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>稍後</translation>
    </message>
    <message>
        <source>Failed to store clip: %@</source>
        <translation>無法儲存剪貼內容：%@</translation>
    </message>
    <message>
        <source>The history file is damaged. Nothing more is saved until Kavra is quit and opened again.</source>
        <translation>歷史記錄檔案已損毀。在結束並重新開啟 Kavra 之前，不會再儲存任何內容。</translation>
    </message>
    <message>
        <source>The disk is full.</source>
        <translation>磁碟已滿。</translation>
    </message>
    <message>
        <source>The history file could not be read or written.</source>
        <translation>無法讀取或寫入歷史記錄檔案。</translation>
    </message>
    <message>
        <source>Kavra may not write to the history file.</source>
        <translation>Kavra 無權寫入歷史記錄檔案。</translation>
    </message>
    <message>
        <source>The history file is in use by another program.</source>
        <translation>歷史記錄檔案正被另一個程式使用。</translation>
    </message>
    <message>
        <source>The history file could not be opened.</source>
        <translation>無法開啟歷史記錄檔案。</translation>
    </message>
    <message>
        <source>It was stopped when Kavra quit.</source>
        <translation>已在 Kavra 結束時停止。</translation>
    </message>
    <message>
        <source>The clip is no longer in the history.</source>
        <translation>該剪貼已不在歷史記錄中。</translation>
    </message>
    <message>
        <source>The history file was made by a newer version of Kavra.</source>
        <translation>歷史記錄檔案由較新版本的 Kavra 建立。</translation>
    </message>
    <message>
        <source>The history file is a symbolic link, which Kavra does not open.</source>
        <translation>歷史記錄檔案是符號連結，Kavra 不會開啟它。</translation>
    </message>
    <message>
        <source>The history could not be read or saved.</source>
        <translation>無法讀取或儲存歷史記錄。</translation>
    </message>
    <message>
        <source>Kavra may not write to its history folder.</source>
        <translation>Kavra 無權寫入其歷史記錄資料夾。</translation>
    </message>
    <message>
        <source>A file of the history could not be read or written.</source>
        <translation>無法讀取或寫入歷史記錄中的檔案。</translation>
    </message>
    <message>
        <source>There was not enough memory.</source>
        <translation>記憶體不足。</translation>
    </message>
    <message>
        <source>Copies are not being saved: %@</source>
        <translation>複製的內容未被儲存：%@</translation>
    </message>
    <message>
        <source>View Clipboard Content</source>
        <translation>檢視剪貼板內容</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>類型</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>大小</translation>
    </message>
    <message>
        <source>Finish encryption setup in the popup window.</source>
        <translation>請在彈出視窗中完成加密設定。</translation>
    </message>
    <message>
        <source>Debug</source>
        <translation>除錯</translation>
    </message>
    <message>
        <source>Reveal Database</source>
        <translation>顯示資料庫</translation>
    </message>
    <message>
        <source>Delete Actions</source>
        <translation>刪除操作</translation>
    </message>
    <message>
        <source>Onboarding</source>
        <translation>入門導覽</translation>
    </message>
    <message>
        <source>Reopen onboarding</source>
        <translation>重新開啟入門導覽</translation>
    </message>
    <message>
        <source>Open Settings</source>
        <translation>打開設定</translation>
    </message>
    <message>
        <source>No Clips</source>
        <translation>沒有剪貼</translation>
    </message>
    <message>
        <source>Copy something to get started.</source>
        <translation>複製點什麼開始吧。</translation>
    </message>
    <message>
        <source>No text clips</source>
        <translation>沒有文字剪貼</translation>
    </message>
    <message>
        <source>Try another filter.</source>
        <translation>試試其他篩選條件。</translation>
    </message>
    <message>
        <source>No images</source>
        <translation>沒有圖片</translation>
    </message>
    <message>
        <source>No results for &quot;%@&quot;</source>
        <translation>沒有「%@」的結果</translation>
    </message>
    <message>
        <source>Add to Paste Queue</source>
        <translation>加入貼上佇列</translation>
    </message>
    <message>
        <source>Back to results</source>
        <translation>返回結果</translation>
    </message>
    <message>
        <source>Copy Clip</source>
        <translation>複製剪貼</translation>
    </message>
    <message>
        <source>Delete Clip</source>
        <translation>刪除剪貼</translation>
    </message>
    <message>
        <source>Duplicate Count</source>
        <translation>重複次數</translation>
    </message>
    <message>
        <source>OCR</source>
        <translation>OCR</translation>
    </message>
    <message>
        <source>Reveal in file manager</source>
        <translation>在檔案管理器中顯示</translation>
    </message>
    <message>
        <source>Searching more...</source>
        <translation>正在搜尋更多...</translation>
    </message>
    <message>
        <source>Searching...</source>
        <translation>正在搜尋...</translation>
    </message>
    <message>
        <source>Sensitive Clip</source>
        <translation>敏感剪貼</translation>
    </message>
    <message>
        <source>Sensitive content hidden. Unlock to view.</source>
        <translation>敏感內容已隱藏。解鎖後即可檢視。</translation>
    </message>
    <message>
        <source>Show history around this clip</source>
        <translation>顯示此剪貼前後的歷史</translation>
    </message>
    <message>
        <source>Showing history around a clip</source>
        <translation>正在顯示某個剪貼前後的歷史</translation>
    </message>
    <message>
        <source>Type at least 3 characters to search.</source>
        <translation>請至少輸入 3 個字元以搜尋。</translation>
    </message>
    <message>
        <source>Untitled File</source>
        <translation>未命名檔案</translation>
    </message>
    <message>
        <source>Use @app or type at least 3 characters to search.</source>
        <translation>使用 @app 或至少輸入 3 個字元以搜尋。</translation>
    </message>
    <message>
        <source>Preview Clip</source>
        <translation>預覽剪貼</translation>
    </message>
    <message>
        <source>Could not register this shortcut (%@).</source>
        <translation>無法註冊此快速鍵 (%@)。</translation>
    </message>
    <message>
        <source>Automatic paste is unavailable. Your clipboard is ready to paste with Ctrl+V.</source>
        <translation>無法自動貼上。剪貼簿已就緒，可按 Ctrl+V 貼上。</translation>
    </message>
    <message>
        <source>Delete failed: %@</source>
        <translation>刪除失敗：%@</translation>
    </message>
    <message>
        <source>Could not load clips: %@</source>
        <translation>無法載入剪貼：%@</translation>
    </message>
    <message>
        <source>Could not load clips</source>
        <translation>無法載入剪貼</translation>
    </message>
    <message>
        <source>This queued clip is no longer in history. Remove it to continue.</source>
        <translation>此佇列中的剪貼已不在歷史紀錄中。請將其移除後繼續。</translation>
    </message>
    <message>
        <source>Nothing to paste for this item.</source>
        <translation>此項目沒有可貼上的內容。</translation>
    </message>
    <message>
        <source>Could not focus the destination app. Your clipboard is ready to paste with Ctrl+V.</source>
        <translation>無法聚焦目標應用程式。剪貼簿已就緒，可按 Ctrl+V 貼上。</translation>
    </message>
    <message>
        <source>Clipboard changed before paste. Please try again.</source>
        <translation>貼上前剪貼簿已變更。請再試一次。</translation>
    </message>
    <message>
        <source>Could not prepare clipboard content in time.</source>
        <translation>未能及時準備剪貼簿內容。</translation>
    </message>
    <message>
        <source>Sensitive content</source>
        <translation>敏感內容</translation>
    </message>
    <message>
        <source>Paste Queue</source>
        <translation>貼上佇列</translation>
    </message>
    <message>
        <source>Collecting new copies</source>
        <translation>正在收集新的拷貝</translation>
    </message>
    <message>
        <source>Paste Next</source>
        <translation>貼上下一個</translation>
    </message>
    <message>
        <source>Copy Next</source>
        <translation>拷貝下一個</translation>
    </message>
    <message>
        <source>Paste next queued clip (Ctrl+↩)</source>
        <translation>貼上佇列中的下一個剪貼 (Ctrl+↩)</translation>
    </message>
    <message>
        <source>Copy next clip, then press Ctrl+V in your destination app.</source>
        <translation>拷貝下一個剪貼，然後在目標應用程式中按 Ctrl+V。</translation>
    </message>
    <message>
        <source>Next:</source>
        <translation>下一個：</translation>
    </message>
    <message>
        <source>Queue complete</source>
        <translation>佇列已完成</translation>
    </message>
    <message>
        <source>Paste several clips one at a time.</source>
        <translation>逐一貼上多個剪貼。</translation>
    </message>
    <message>
        <source>Collect New Copies</source>
        <translation>收集新的拷貝</translation>
    </message>
    <message>
        <source>Turn on collection, copy your clips, then paste them in the same order. Or add clips from history using +.</source>
        <translation>開啟收集並拷貝你的剪貼，然後按相同順序貼上。也可以用 + 從歷史紀錄中加入剪貼。</translation>
    </message>
    <message>
        <source>Add Recent Copies</source>
        <translation>加入最近的拷貝</translation>
    </message>
    <message>
        <source>Last %@ copies (oldest first)</source>
        <translation>最近 %@ 個拷貝（從舊到新）</translation>
    </message>
    <message>
        <source>Add Selected (%@)</source>
        <translation>加入所選項目 (%@)</translation>
    </message>
    <message>
        <source>Reverse Order</source>
        <translation>反轉順序</translation>
    </message>
    <message>
        <source>Clear Queue</source>
        <translation>清除佇列</translation>
    </message>
    <message>
        <source>Move earlier</source>
        <translation>往前移</translation>
    </message>
    <message>
        <source>Move later</source>
        <translation>往後移</translation>
    </message>
    <message>
        <source>Remove from queue</source>
        <translation>從佇列中移除</translation>
    </message>
    <message>
        <source>Open the sidebar and press Ctrl+↩ to paste the next clip. The queue stays ready between pastes.</source>
        <translation>開啟側邊欄並按 Ctrl+↩ 貼上下一個剪貼。兩次貼上之間佇列會保持就緒。</translation>
    </message>
    <message>
        <source>Copy Next advances the queue. Paste with Ctrl+V in your destination, or use Paste Next in the sidebar.</source>
        <translation>「拷貝下一個」會推進佇列。在目標位置按 Ctrl+V 貼上，或使用側邊欄中的「貼上下一個」。</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>Shortcut: %@</source>
        <translation>快速鍵：%@</translation>
    </message>
    <message>
        <source>Pin sidebar (disable auto-hide)</source>
        <translation>固定側邊欄（停用自動隱藏）</translation>
    </message>
    <message>
        <source>Unpin sidebar (enable auto-hide)</source>
        <translation>取消固定側邊欄（啟用自動隱藏）</translation>
    </message>
    <message>
        <source>Drag</source>
        <translation>拖曳</translation>
    </message>
    <message>
        <source>Drag to reposition sidebar</source>
        <translation>拖曳以移動側邊欄</translation>
    </message>
    <message>
        <source>Session Locked</source>
        <translation>工作階段已鎖定</translation>
    </message>
    <message>
        <source>Kavra Locked</source>
        <translation>Kavra 已鎖定</translation>
    </message>
    <message>
        <source>Please setup your vault in the main window.</source>
        <translation>請在主視窗中設定保險庫。</translation>
    </message>
    <message>
        <source>Use biometric unlock or enter password to continue.</source>
        <translation>請使用生物辨識解鎖或輸入密碼以繼續。</translation>
    </message>
    <message>
        <source>Use biometric unlock</source>
        <translation>使用生物辨識解鎖</translation>
    </message>
    <message>
        <source>Migration in Progress</source>
        <translation>正在遷移</translation>
    </message>
    <message>
        <source>Clipboard history is temporarily unavailable while migration runs in the popup window.</source>
        <translation>在彈出視窗中進行遷移期間，剪貼簿歷史暫時無法使用。</translation>
    </message>
    <message>
        <source>Bring Popup to Front</source>
        <translation>將彈出視窗移至最前面</translation>
    </message>
    <message>
        <source>Try a different search.</source>
        <translation>請嘗試其他搜尋。</translation>
    </message>
    <message>
        <source>No clips yet</source>
        <translation>還沒有剪貼內容</translation>
    </message>
    <message>
        <source>selected</source>
        <translation>已選取</translation>
    </message>
    <message>
        <source>unselected</source>
        <translation>未選取</translation>
    </message>
    <message>
        <source>General</source>
        <translation>一般</translation>
    </message>
    <message>
        <source>Privacy</source>
        <translation>隱私權</translation>
    </message>
    <message>
        <source>Keyboard</source>
        <translation>鍵盤</translation>
    </message>
    <message>
        <source>Sidebar</source>
        <translation>側邊欄</translation>
    </message>
    <message>
        <source>Data</source>
        <translation>資料</translation>
    </message>
    <message>
        <source>Appearance</source>
        <translation>外觀</translation>
    </message>
    <message>
        <source>Theme</source>
        <translation>主題</translation>
    </message>
    <message>
        <source>Choose your preferred appearance.</source>
        <translation>選擇你喜歡的外觀。</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>語言</translation>
    </message>
    <message>
        <source>Override app display language.</source>
        <translation>覆寫 App 的顯示語言。</translation>
    </message>
    <message>
        <source>Feedback</source>
        <translation>回饋</translation>
    </message>
    <message>
        <source>Sound on Copy</source>
        <translation>複製時播放聲音</translation>
    </message>
    <message>
        <source>Audible feedback on capture.</source>
        <translation>擷取時發出聲音提示。</translation>
    </message>
    <message>
        <source>Sound Effect</source>
        <translation>音效</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>播放</translation>
    </message>
    <message>
        <source>System</source>
        <translation>系統</translation>
    </message>
    <message>
        <source>Start Kavra at login</source>
        <translation>登入時啟動 Kavra</translation>
    </message>
    <message>
        <source>Kavra will open automatically when you sign in.</source>
        <translation>登入時 Kavra 會自動開啟。</translation>
    </message>
    <message>
        <source>Open Kavra automatically when you sign in.</source>
        <translation>登入時自動開啟 Kavra。</translation>
    </message>
    <message>
        <source>Approval is required in your desktop's startup settings.</source>
        <translation>需要在桌面的啟動設定中核准。</translation>
    </message>
    <message>
        <source>Launch at login is unavailable on this computer.</source>
        <translation>此電腦無法在登入時啟動。</translation>
    </message>
    <message>
        <source>Your desktop requires approval before Kavra can start at login.</source>
        <translation>桌面需要核准後 Kavra 才能在登入時啟動。</translation>
    </message>
    <message>
        <source>Open Autostart Folder</source>
        <translation>打開自動啟動檔案夾</translation>
    </message>
    <message>
        <source>Show system tray icon</source>
        <translation>顯示系統匣圖示</translation>
    </message>
    <message>
        <source>Keep quick access available when the main window is closed.</source>
        <translation>關閉主視窗後仍可快速存取。</translation>
    </message>
    <message>
        <source>Hide taskbar icon</source>
        <translation>隱藏工作列圖示</translation>
    </message>
    <message>
        <source>Run primarily from the system tray.</source>
        <translation>主要從系統匣執行。</translation>
    </message>
    <message>
        <source>Requires the system tray icon so Quit and Settings stay reachable.</source>
        <translation>需要系統匣圖示，以便隨時可以使用「結束」和「設定」。</translation>
    </message>
    <message>
        <source>Updates</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>版本</translation>
    </message>
    <message>
        <source>Automatic Updates</source>
        <translation>自動更新</translation>
    </message>
    <message>
        <source>Periodically check for new versions.</source>
        <translation>定期檢查新版本。</translation>
    </message>
    <message>
        <source>Manual Update Check</source>
        <translation>手動檢查更新</translation>
    </message>
    <message>
        <source>Check for updates now.</source>
        <translation>立即檢查更新。</translation>
    </message>
    <message>
        <source>What's New</source>
        <translation>新功能</translation>
    </message>
    <message>
        <source>Security Mode</source>
        <translation>安全模式</translation>
    </message>
    <message>
        <source>Current: %@</source>
        <translation>目前：%@</translation>
    </message>
    <message>
        <source>Switch to %@</source>
        <translation>切換到%@</translation>
    </message>
    <message>
        <source>Switching modes migrates your clips into the selected mode.</source>
        <translation>切換模式會將你的剪貼移轉到所選模式。</translation>
    </message>
    <message>
        <source>Unlock and finish any migration before changing modes.</source>
        <translation>變更模式前，請先解鎖並完成移轉。</translation>
    </message>
    <message>
        <source>Auto-Lock</source>
        <translation>自動鎖定</translation>
    </message>
    <message>
        <source>Require your password after inactivity.</source>
        <translation>閒置後需要輸入密碼。</translation>
    </message>
    <message>
        <source>Lock After</source>
        <translation>鎖定時間</translation>
    </message>
    <message>
        <source>Minutes of inactivity before requiring re-authentication.</source>
        <translation>需要重新驗證前的閒置分鐘數。</translation>
    </message>
    <message>
        <source>1 min</source>
        <translation>1 分鐘</translation>
    </message>
    <message>
        <source>2 min</source>
        <translation>2 分鐘</translation>
    </message>
    <message>
        <source>5 min</source>
        <translation>5 分鐘</translation>
    </message>
    <message>
        <source>10 min</source>
        <translation>10 分鐘</translation>
    </message>
    <message>
        <source>15 min</source>
        <translation>15 分鐘</translation>
    </message>
    <message>
        <source>30 min</source>
        <translation>30 分鐘</translation>
    </message>
    <message>
        <source>Sensitive Data</source>
        <translation>敏感資料</translation>
    </message>
    <message>
        <source>Mask or skip sensitive text on capture.</source>
        <translation>擷取時遮蓋或略過敏感文字。</translation>
    </message>
    <message>
        <source>Sensitive Clipboard Marker</source>
        <translation>敏感剪貼簿標記</translation>
    </message>
    <message>
        <source>When an app marks clipboard content as sensitive, keep it or ignore it.</source>
        <translation>當 App 將剪貼簿內容標記為敏感時，保留或忽略它。</translation>
    </message>
    <message>
        <source>Lock Sensitive Content</source>
        <translation>鎖定敏感內容</translation>
    </message>
    <message>
        <source>Require your password before sensitive clips can be viewed or copied.</source>
        <translation>檢視或複製敏感剪貼前需要輸入密碼。</translation>
    </message>
    <message>
        <source>Sensitive Content Access</source>
        <translation>敏感內容存取</translation>
    </message>
    <message>
        <source>Sensitive clips are currently unlocked.</source>
        <translation>敏感剪貼目前已解鎖。</translation>
    </message>
    <message>
        <source>Sensitive clips are locked.</source>
        <translation>敏感剪貼已鎖定。</translation>
    </message>
    <message>
        <source>Lock Now</source>
        <translation>立即鎖定</translation>
    </message>
    <message>
        <source>Unlock Now</source>
        <translation>立即解鎖</translation>
    </message>
    <message>
        <source>Per-App Capture Rules</source>
        <translation>依 App 的擷取規則</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>重新整理</translation>
    </message>
    <message>
        <source>Add from Recent Apps</source>
        <translation>從最近使用的 App 加入</translation>
    </message>
    <message>
        <source>App ID (e.g. org.gnome.TextEditor)</source>
        <translation>App ID（例如 org.gnome.TextEditor）</translation>
    </message>
    <message>
        <source>App Name (optional)</source>
        <translation>App 名稱（選填）</translation>
    </message>
    <message>
        <source>Update Rule</source>
        <translation>更新規則</translation>
    </message>
    <message>
        <source>Add Rule</source>
        <translation>加入規則</translation>
    </message>
    <message>
        <source>No app rules configured.</source>
        <translation>未設定 App 規則。</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>移除</translation>
    </message>
    <message>
        <source>History Retention</source>
        <translation>歷史保留</translation>
    </message>
    <message>
        <source>Keep clipboard history for a rolling time window.</source>
        <translation>在滾動時間範圍內保留剪貼簿歷史。</translation>
    </message>
    <message>
        <source>Switch Security Mode?</source>
        <translation>要切換安全模式嗎？</translation>
    </message>
    <message>
        <source>Are you sure you want to switch to %@ mode? Your clips will be migrated.</source>
        <translation>確定要切換到%@模式嗎？你的剪貼將被移轉。</translation>
    </message>
    <message>
        <source>Reduce Retention?</source>
        <translation>要縮短保留時間嗎？</translation>
    </message>
    <message>
        <source>Changing retention to %@ will remove older clipboard history during scheduled cleanup.</source>
        <translation>將保留時間改為%@後，排程清理會刪除較早的剪貼簿歷史。</translation>
    </message>
    <message>
        <source>Reduce Retention</source>
        <translation>縮短保留時間</translation>
    </message>
    <message>
        <source>Close Preview</source>
        <translation>關閉預覽</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>預覽</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>詳細資訊</translation>
    </message>
    <message>
        <source>Copy to clipboard</source>
        <translation>拷貝到剪貼板</translation>
    </message>
    <message>
        <source>Unlock sensitive content</source>
        <translation>解鎖敏感內容</translation>
    </message>
    <message>
        <source>Activity</source>
        <translation>活動</translation>
    </message>
    <message>
        <source>Loading activity...</source>
        <translation>正在載入活動...</translation>
    </message>
    <message>
        <source>No activity yet</source>
        <translation>尚無活動</translation>
    </message>
    <message>
        <source>Copied</source>
        <translation>已拷貝</translation>
    </message>
    <message>
        <source>Pasted</source>
        <translation>已貼上</translation>
    </message>
    <message>
        <source>Unknown App</source>
        <translation>未知 App</translation>
    </message>
    <message>
        <source>Show history around this occurrence</source>
        <translation>顯示此次操作前後的歷史記錄</translation>
    </message>
    <message>
        <source>Loading types...</source>
        <translation>正在載入類型...</translation>
    </message>
    <message>
        <source>No additional types stored</source>
        <translation>未儲存其他類型</translation>
    </message>
    <message>
        <source>Rich types are captured for new clipboard entries.</source>
        <translation>新的剪貼板項目會擷取豐富類型。</translation>
    </message>
    <message>
        <source>Item %@</source>
        <translation>項目 %@</translation>
    </message>
    <message>
        <source>expanded</source>
        <translation>已展開</translation>
    </message>
    <message>
        <source>collapsed</source>
        <translation>已收合</translation>
    </message>
    <message>
        <source>Find…</source>
        <translation>尋找…</translation>
    </message>
    <message>
        <source>Clear search</source>
        <translation>清除搜尋</translation>
    </message>
    <message>
        <source>Previous match</source>
        <translation>上一個相符項目</translation>
    </message>
    <message>
        <source>Next match</source>
        <translation>下一個相符項目</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>還原</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>格式化</translation>
    </message>
    <message>
        <source>Disable Word Wrap</source>
        <translation>停用自動換行</translation>
    </message>
    <message>
        <source>Enable Word Wrap</source>
        <translation>啟用自動換行</translation>
    </message>
    <message>
        <source>Word Wrap On</source>
        <translation>自動換行：開</translation>
    </message>
    <message>
        <source>Word Wrap Off</source>
        <translation>自動換行：關</translation>
    </message>
    <message>
        <source>Auto (%@)</source>
        <translation>自動（%@）</translation>
    </message>
    <message>
        <source>Format Failed</source>
        <translation>格式化失敗</translation>
    </message>
    <message>
        <source>No Preview</source>
        <translation>無預覽</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>好</translation>
    </message>
    <message numerus="yes">
        <source>Imported %n clips. Skipped %@ already existing.</source>
        <translation>
            <numerusform>已匯入 %n 個剪貼內容。略過 %@ 個已存在的內容。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Exported %n clips.</source>
        <translation>
            <numerusform>已匯出 %n 個剪貼內容。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Exported %n clips; %@</source>
        <translation>
            <numerusform>已匯出 %n 個剪貼內容；%@</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n could not be read and were left out.</source>
        <translation>
            <numerusform>%n 個無法讀取，已被略過。</numerusform>
        </translation>
    </message>
    <message>
        <source>Clipboard data is temporarily hidden while migration completes in the popup window.</source>
        <translation>在彈出視窗中完成遷移之前，剪貼簿資料會暫時隱藏。</translation>
    </message>
    <message numerus="yes">
        <source>Importing %n clips...</source>
        <translation>
            <numerusform>正在匯入 %n 個剪貼...</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Imported %@/%n clips</source>
        <translation>
            <numerusform>已匯入 %@/%n 個剪貼</numerusform>
        </translation>
    </message>
    <message>
        <source>Migration complete. Source store removed.</source>
        <translation>遷移完成。已刪除來源儲存區。</translation>
    </message>
    <message>
        <source>No clips to migrate.</source>
        <translation>沒有需要遷移的剪貼。</translation>
    </message>
    <message>
        <source>Preparing streamed migration. Creating destination...</source>
        <translation>正在準備遷移。正在建立目標...</translation>
    </message>
    <message>
        <source>Preparing streamed migration. Waiting for unlock...</source>
        <translation>正在準備遷移。正在等待解鎖...</translation>
    </message>
    <message>
        <source>Some data could not be erased: </source>
        <translation>部分資料無法清除：</translation>
    </message>
    <message>
        <source>Migration complete, but the old storage folder could not be removed: </source>
        <translation>遷移已完成，但無法刪除舊的儲存資料夾：</translation>
    </message>
    <message>
        <source>This clip is no longer in history.</source>
        <translation>此剪貼內容已不在歷史記錄中。</translation>
    </message>
    <message>
        <source>Loading image...</source>
        <translation>正在載入影像...</translation>
    </message>
    <message>
        <source>Extracted Text (OCR)</source>
        <translation>擷取的文字 (OCR)</translation>
    </message>
    <message>
        <source>Recognized from this image. Accuracy may vary.</source>
        <translation>從此影像辨識。準確度可能有所不同。</translation>
    </message>
    <message>
        <source>%@ files</source>
        <translation>%@ 個檔案</translation>
    </message>
    <message>
        <source>View in file manager</source>
        <translation>在檔案管理器中檢視</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>打開</translation>
    </message>
    <message>
        <source>File not available.</source>
        <translation>檔案無法使用。</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>暫停</translation>
    </message>
    <message>
        <source>Set an Encryption Password</source>
        <translation>設定加密密碼</translation>
    </message>
    <message>
        <source>Create a password to encrypt %@.</source>
        <translation>建立一個密碼以加密%@。</translation>
    </message>
    <message numerus="yes">
        <source>%n clips</source>
        <translation>
            <numerusform>%n 則剪貼內容</numerusform>
        </translation>
    </message>
    <message>
        <source>your clipboard history</source>
        <translation>你的剪貼簿歷史</translation>
    </message>
    <message>
        <source>Passwords must match.</source>
        <translation>兩次輸入的密碼必須一致。</translation>
    </message>
    <message>
        <source>Cancel Migration</source>
        <translation>取消遷移</translation>
    </message>
    <message>
        <source>Go Back</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>Create &amp; Encrypt</source>
        <translation>建立並加密</translation>
    </message>
    <message>
        <source>Working...</source>
        <translation>正在處理...</translation>
    </message>
    <message numerus="yes">
        <source>%@%% of %n clips</source>
        <translation>
            <numerusform>%n 則中的 %1$@%%</numerusform>
        </translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>Search clips...</source>
        <translation>搜尋剪貼...</translation>
    </message>
    <message>
        <source>Powerful Search</source>
        <translation>強大的搜尋</translation>
    </message>
    <message>
        <source>Find anything you've copied</source>
        <translation>找到你複製過的任何內容</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一步</translation>
    </message>
    <message>
        <source>Welcome to Kavra</source>
        <translation>歡迎使用 Kavra</translation>
    </message>
    <message>
        <source>Accessibility Permission</source>
        <translation>輔助使用權限</translation>
    </message>
    <message>
        <source>Instant Search</source>
        <translation>即時搜尋</translation>
    </message>
    <message>
        <source>Type to search your entire clipboard history</source>
        <translation>輸入即可搜尋全部剪貼簿歷史</translation>
    </message>
    <message>
        <source>Exact Phrases</source>
        <translation>精確短語</translation>
    </message>
    <message>
        <source>Use &quot;quotes&quot; for exact phrase matching</source>
        <translation>使用&quot;引號&quot;進行精確短語比對</translation>
    </message>
    <message>
        <source>Context History</source>
        <translation>上下文歷史</translation>
    </message>
    <message>
        <source>See what you copied before and after any clip</source>
        <translation>查看任意剪貼前後複製的內容</translation>
    </message>
    <message>
        <source>Quick Navigation</source>
        <translation>快速導覽</translation>
    </message>
    <message>
        <source>Navigate your history with ease</source>
        <translation>輕鬆瀏覽你的歷史</translation>
    </message>
    <message>
        <source>Move selection</source>
        <translation>移動選擇</translation>
    </message>
    <message>
        <source>Paste clip</source>
        <translation>貼上剪貼</translation>
    </message>
    <message>
        <source>Multi-Select</source>
        <translation>多選</translation>
    </message>
    <message>
        <source>Select and paste multiple items at once</source>
        <translation>一次選擇並貼上多個項目</translation>
    </message>
    <message>
        <source>Shift + Arrow</source>
        <translation>Shift + 方向鍵</translation>
    </message>
    <message>
        <source>Extend selection range up or down</source>
        <translation>向上或向下擴展選擇範圍</translation>
    </message>
    <message>
        <source>Ctrl + Arrow</source>
        <translation>Ctrl + 方向鍵</translation>
    </message>
    <message>
        <source>Move cursor without changing selection</source>
        <translation>移動游標而不改變選擇</translation>
    </message>
    <message>
        <source>Shift + Click</source>
        <translation>Shift + 點按</translation>
    </message>
    <message>
        <source>Select a range of items</source>
        <translation>選擇一組連續項目</translation>
    </message>
    <message>
        <source>Ctrl + Click</source>
        <translation>Ctrl + 點按</translation>
    </message>
    <message>
        <source>Toggle individual item selection</source>
        <translation>切換單個項目的選擇</translation>
    </message>
    <message>
        <source>Enter to Paste</source>
        <translation>按 Enter 貼上</translation>
    </message>
    <message>
        <source>Selected items are combined with newlines</source>
        <translation>所選項目以換行符連接</translation>
    </message>
    <message>
        <source>Sound Feedback</source>
        <translation>聲音回饋</translation>
    </message>
    <message>
        <source>Shortcuts</source>
        <translation>快速鍵</translation>
    </message>
    <message>
        <source>Global Shortcut</source>
        <translation>全域快速鍵</translation>
    </message>
    <message>
        <source>Sidebar Behavior</source>
        <translation>側邊欄行為</translation>
    </message>
    <message>
        <source>Your clipboard, organized.</source>
        <translation>讓剪貼簿井然有序。</translation>
    </message>
    <message>
        <source>Choose your language</source>
        <translation>選擇你的語言</translation>
    </message>
    <message>
        <source>Some apps mark copied content as sensitive. Choose whether to keep or ignore those clips.</source>
        <translation>某些 App 會將拷貝的內容標記為敏感。選擇保留或忽略這些剪貼。</translation>
    </message>
    <message>
        <source>Save marked sensitive clips.</source>
        <translation>儲存標記為敏感的剪貼。</translation>
    </message>
    <message>
        <source>Skip marked sensitive clips.</source>
        <translation>略過標記為敏感的剪貼。</translation>
    </message>
    <message>
        <source>Kavra needs accessibility permission to use global keyboard shortcuts.</source>
        <translation>Kavra 需要輔助使用權限才能使用全域鍵盤快速鍵。</translation>
    </message>
    <message>
        <source>Check Again</source>
        <translation>再次檢查</translation>
    </message>
    <message>
        <source>Skip for Now</source>
        <translation>暫時略過</translation>
    </message>
    <message>
        <source>Manual Setup</source>
        <translation>手動設定</translation>
    </message>
    <message>
        <source>Log out and choose an X11 (Xorg) desktop at the login screen</source>
        <translation>登出，並在登入畫面選擇 X11 (Xorg) 桌面</translation>
    </message>
    <message>
        <source>Make sure the X server offers the XTEST extension (it is on by default)</source>
        <translation>確認 X 伺服器提供 XTEST 延伸功能 (預設為開啟)</translation>
    </message>
    <message>
        <source>Start Kavra Clipboard Manager again</source>
        <translation>重新啟動 Kavra Clipboard Manager</translation>
    </message>
    <message>
        <source>Return here and click 'Check Again'</source>
        <translation>返回此處並按一下「再次檢查」</translation>
    </message>
    <message>
        <source>When your desktop asks, allow Kavra Clipboard Manager to control the keyboard</source>
        <translation>桌面詢問時，請允許 Kavra Clipboard Manager 控制鍵盤</translation>
    </message>
    <message>
        <source>If you dismissed the request, click 'Check Again' to be asked again</source>
        <translation>如果關閉了請求，請按一下「再次檢查」以再次詢問</translation>
    </message>
    <message>
        <source>Without it, paste the chosen clip yourself with Ctrl+V</source>
        <translation>若不允許，請自行按 Ctrl+V 貼上所選剪貼</translation>
    </message>
    <message>
        <source>Paste at the cursor is unavailable on this desktop</source>
        <translation>此桌面不支援在游標處貼上</translation>
    </message>
    <message>
        <source>Clips you choose in the sidebar stay on the clipboard</source>
        <translation>在側邊欄中選擇的剪貼會留在剪貼簿上</translation>
    </message>
    <message>
        <source>Paste them into your app with Ctrl+V</source>
        <translation>在應用程式中按 Ctrl+V 貼上</translation>
    </message>
    <message>
        <source>Permission granted!</source>
        <translation>已取得權限！</translation>
    </message>
    <message>
        <source>Choose a sound to play when copying</source>
        <translation>選擇拷貝時播放的聲音</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>關閉</translation>
    </message>
    <message>
        <source>Tip: You can change this anytime in Settings</source>
        <translation>提示：你可以隨時在設定中更改</translation>
    </message>
    <message>
        <source>Toggle the sidebar from anywhere.</source>
        <translation>在任何位置切換側邊欄。</translation>
    </message>
    <message>
        <source>Press keys...</source>
        <translation>請按鍵...</translation>
    </message>
    <message>
        <source>Sidebar Layout</source>
        <translation>側邊欄佈局</translation>
    </message>
    <message>
        <source>Width</source>
        <translation>寬度</translation>
    </message>
    <message>
        <source>Recording cancelled.</source>
        <translation>已取消錄製。</translation>
    </message>
    <message>
        <source>Press a combination...</source>
        <translation>請按下組合鍵...</translation>
    </message>
    <message>
        <source>Add at least one modifier (Ctrl, Alt, Shift, Super)</source>
        <translation>請至少加入一個輔助鍵 (Ctrl、Alt、Shift、Super)</translation>
    </message>
    <message>
        <source>Shortcut set to %@</source>
        <translation>快速鍵已設為 %@</translation>
    </message>
    <message>
        <source>Could not set this shortcut.</source>
        <translation>無法設定此快速鍵。</translation>
    </message>
    <message>
        <source>Reset to default</source>
        <translation>已重設為預設值</translation>
    </message>
    <message>
        <source>Behavior</source>
        <translation>行為</translation>
    </message>
    <message>
        <source>Auto Hide</source>
        <translation>自動隱藏</translation>
    </message>
    <message>
        <source>Hide sidebar when clicking outside or switching apps.</source>
        <translation>點按外部或切換 App 時隱藏側邊欄。</translation>
    </message>
    <message>
        <source>Sidebar Width</source>
        <translation>側邊欄寬度</translation>
    </message>
    <message>
        <source>Adjust the overlay width.</source>
        <translation>調整浮層寬度。</translation>
    </message>
    <message>
        <source>Sidebar Side</source>
        <translation>側邊欄位置</translation>
    </message>
    <message>
        <source>Choose the edge where the sidebar snaps.</source>
        <translation>選擇側邊欄吸附的螢幕邊緣。</translation>
    </message>
    <message>
        <source>Left</source>
        <translation>左側</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>右側</translation>
    </message>
    <message>
        <source>Edge Padding</source>
        <translation>邊緣間距</translation>
    </message>
    <message>
        <source>Access Kavra from anywhere</source>
        <translation>隨時隨地存取 Kavra</translation>
    </message>
    <message>
        <source>Your current shortcut:</source>
        <translation>目前的快速鍵：</translation>
    </message>
    <message>
        <source>Change Shortcut</source>
        <translation>更改快速鍵</translation>
    </message>
    <message>
        <source>Use Default</source>
        <translation>使用預設值</translation>
    </message>
    <message>
        <source>Tip: Use a combination like Ctrl+Alt+V or Ctrl+Super+C</source>
        <translation>提示：使用 Ctrl+Alt+V 或 Ctrl+Super+C 之類的組合</translation>
    </message>
    <message>
        <source>Press a key combination...</source>
        <translation>請按下組合鍵...</translation>
    </message>
    <message>
        <source>Please add a modifier like Ctrl, Alt, or Super</source>
        <translation>請加入 Ctrl、Alt 或 Super 等輔助鍵</translation>
    </message>
    <message>
        <source>Choose how the sidebar behaves and where it appears</source>
        <translation>選擇側邊欄的行為和顯示位置</translation>
    </message>
    <message>
        <source>Sidebar hides when you click outside or switch apps</source>
        <translation>點按外部或切換 App 時側邊欄會隱藏</translation>
    </message>
    <message>
        <source>Manual Hide</source>
        <translation>手動隱藏</translation>
    </message>
    <message>
        <source>Sidebar stays open until you toggle it again</source>
        <translation>側邊欄保持開啟，直到您再次切換</translation>
    </message>
    <message>
        <source>Distance from the selected screen edge.</source>
        <translation>與所選螢幕邊緣的距離。</translation>
    </message>
    <message>
        <source>%@ px</source>
        <translation>%@ px</translation>
    </message>
    <message>
        <source>Visible max on this screen at current width: %@ px</source>
        <translation>目前寬度下此螢幕可見的最大值：%@ px</translation>
    </message>
    <message>
        <source>Reset Everything</source>
        <translation>全部重設</translation>
    </message>
    <message>
        <source>Clear all clips and settings.</source>
        <translation>清除所有剪貼和設定。</translation>
    </message>
    <message>
        <source>Export Settings</source>
        <translation>匯出設定</translation>
    </message>
    <message>
        <source>Save app preferences (password not included).</source>
        <translation>儲存 App 偏好設定（不含密碼）。</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>匯出</translation>
    </message>
    <message>
        <source>Import Settings</source>
        <translation>匯入設定</translation>
    </message>
    <message>
        <source>Load app preferences from a settings export.</source>
        <translation>從匯出的設定檔載入 App 偏好設定。</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>匯入</translation>
    </message>
    <message>
        <source>Export History</source>
        <translation>匯出歷史記錄</translation>
    </message>
    <message>
        <source>Save your clipboard history to a file.</source>
        <translation>將剪貼簿歷史記錄儲存到檔案。</translation>
    </message>
    <message>
        <source>Import History</source>
        <translation>匯入歷史記錄</translation>
    </message>
    <message>
        <source>Merge history from a previous export.</source>
        <translation>合併先前匯出的歷史記錄。</translation>
    </message>
    <message>
        <source>This will remove all clips and settings for both plain and encrypted modes.</source>
        <translation>這將移除一般模式和加密模式下的所有剪貼和設定。</translation>
    </message>
    <message>
        <source>Erase all data</source>
        <translation>清除所有資料</translation>
    </message>
    <message>
        <source>Import Clipboard History?</source>
        <translation>要匯入剪貼簿歷史記錄嗎？</translation>
    </message>
    <message>
        <source>Imported clips will be merged into your current history.</source>
        <translation>匯入的剪貼將合併到目前的歷史記錄中。</translation>
    </message>
    <message>
        <source>Export Mode</source>
        <translation>匯出模式</translation>
    </message>
    <message>
        <source>Choose export format.</source>
        <translation>選擇匯出格式。</translation>
    </message>
    <message>
        <source>Export Encrypted (Default)</source>
        <translation>加密匯出（預設）</translation>
    </message>
    <message>
        <source>Export Plain</source>
        <translation>不加密匯出</translation>
    </message>
    <message>
        <source>Clipboard Content</source>
        <translation>剪貼簿內容</translation>
    </message>
    <message numerus="yes">
        <source>%n items</source>
        <translation>
            <numerusform>%n 項</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n types</source>
        <translation>
            <numerusform>%n 種類型</numerusform>
        </translation>
    </message>
    <message>
        <source>Change Count: %@</source>
        <translation>變更次數：%@</translation>
    </message>
    <message>
        <source>Clipboard is empty</source>
        <translation>剪貼簿是空的</translation>
    </message>
    <message>
        <source>No data available for this type.</source>
        <translation>此類型沒有可用的資料。</translation>
    </message>
    <message>
        <source>Not read in time: the copying app was too slow to send this type.</source>
        <translation>未能及時讀取：複製來源的應用程式傳送此類型的速度太慢。</translation>
    </message>
    <message>
        <source>Not assigned yet</source>
        <translation>尚未指派</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>複製</translation>
    </message>
    <message>
        <source>Your desktop assigns this shortcut. Recording a new one asks it again.</source>
        <translation>此快速鍵由桌面指派。錄製新的快速鍵會再次向桌面要求。</translation>
    </message>
    <message>
        <source>KDE Plasma keeps the keys it assigned: change them in System Settings › Shortcuts.</source>
        <translation>KDE Plasma 會保留它指派的按鍵：請在系統設定 › 快速鍵中變更。</translation>
    </message>
    <message>
        <source>In your desktop's keyboard settings, bind a shortcut to this command:</source>
        <translation>請在桌面的鍵盤設定中，為此指令綁定一個快速鍵：</translation>
    </message>
    <message>
        <source>In %@'s keyboard settings, bind a shortcut to this command:</source>
        <translation>請在 %@ 的鍵盤設定中，為此指令綁定一個快速鍵：</translation>
    </message>
    <message>
        <source>%@ binds keys in its config file. Add this line to %@, then reload it with %@:</source>
        <translation>%@ 在其設定檔中綁定按鍵。請將下面這行加入 %@，然後以 %@ 重新載入：</translation>
    </message>
    <message>
        <source>Paste at the cursor is unavailable on this desktop. Press Ctrl+V to paste.</source>
        <translation>此桌面不支援在游標處貼上。請按 Ctrl+V 貼上。</translation>
    </message>
    <message>
        <source>The desktop did not allow the paste. The clip is on the clipboard: press Ctrl+V to paste it. The next paste will ask again.</source>
        <translation>桌面未允許此次貼上。該剪貼已在剪貼簿上：按 Ctrl+V 貼上。下次貼上時會再次詢問。</translation>
    </message>
    <message>
        <source>In GNOME Settings, open Keyboard › View and Customize Shortcuts › Custom Shortcuts and add a shortcut on Ctrl+Alt+V (Super+V opens GNOME&apos;s notification list) with this command:</source>
        <translation>在 GNOME 設定中開啟「鍵盤 › 檢視及自訂快捷鍵 › 自訂快捷鍵」，為以下指令新增快捷鍵 Ctrl+Alt+V（Super+V 會開啟 GNOME 的通知列表）：</translation>
    </message>
    <message>
        <source>In System Settings, open Shortcuts › Custom Shortcuts and add a global shortcut that runs this command:</source>
        <translation>在系統設定中，開啟「快捷鍵」›「自訂快捷鍵」，新增一個執行此指令的全域快捷鍵：</translation>
    </message>
    <message>
        <source>a custom shortcut in GNOME Settings</source>
        <translation>GNOME 設定中的自訂快捷鍵</translation>
    </message>
    <message>
        <source>a custom shortcut in System Settings</source>
        <translation>系統設定中的自訂快捷鍵</translation>
    </message>
    <message>
        <source>a key bound in %@&apos;s settings</source>
        <translation>在 %@ 設定中綁定的按鍵</translation>
    </message>
    <message>
        <source>a key bound in your desktop&apos;s settings</source>
        <translation>在桌面設定中綁定的按鍵</translation>
    </message>
</context>
</TS>
