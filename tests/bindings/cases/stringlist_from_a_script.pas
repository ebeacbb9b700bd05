program p;
var L: TStringList;
  i: Integer;
begin
  L := L.Create;
  L.Sorted := True;
  L.Add('b');
  L.Add('a');
  Out(L.Strings[0]);
  Out(L.Count);
  i := 0;
  Out(L.Find('b', i));
  Out(i);
  L.Sorted := False;
  L.Add('0');
  i := 7;
  Out(L.Find('a', i));
  Out(i);
  L.Free;
end.
